/*
 * Reads one named group of sounds from the JSON catalogue when constructed, then decodes clips on
 * demand. The constructor fills files_ with paths relative to the audio folder, and Clip adds that
 * folder when it loads one. Each load result is kept in loaded_, so later calls for the same name
 * share one clip.
 */
#include "core/AudioCatalogue.h"

#include "engine/JsonReader.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "platform/audio/AudioClipFile.h"

#include <exception>
#include <utility>

namespace lumi {

using engine::Log;

AudioCatalogue::AudioCatalogue(std::string group) : group_(std::move(group)) {
    try {
        const engine::JsonReader reader = engine::JsonReader::LoadResource(kFile);
        const auto found = reader.Root().Object().Find(group_);
        if (!found) {
            Log::Warning(std::string(kFile) + " has no group \"" + group_ + "\": no " + group_ + " is played");
            return;
        }
        for (const auto& [name, file] : found->Object().Members()) {
            std::string path = file.NonEmptyString();
            // Checked here so that a path leading out of the audio folder never gets into files_,
            // which Clip uses without checking again.
            if (!engine::Resources::IsSafeName(path)) file.Fail("must stay inside audio/");
            files_[name] = std::move(path);
        }
    } catch (const std::exception& error) {
        // An error partway drops the entries already read, so the group is either complete or
        // empty.
        files_.clear();
        Log::Error(std::string("Sound catalogue not read, no ") + group_ + " is played: " + error.what());
    }
}

std::shared_ptr<const engine::AudioClip> AudioCatalogue::Clip(const std::string& name) {
    if (const auto cached = loaded_.find(name); cached != loaded_.end()) return cached->second;
    const auto file = files_.find(name);
    if (file == files_.end()) return nullptr;
    std::shared_ptr<const engine::AudioClip> clip;
    try {
        clip = platform::AudioClipFile::Load(engine::Resources::PathInFolder("audio", file->second), name);
    } catch (const std::exception& error) {
        Log::Error("Sound \"" + name + "\" not loaded: " + error.what());
    }
    // A failed load is stored as null too, so the file is not tried and logged again on each call.
    // Unknown names return earlier and are neither cached nor logged.
    loaded_[name] = clip;
    return clip;
}

std::vector<std::string> AudioCatalogue::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, file] : files_) names.push_back(name);
    return names;
}

}  // namespace lumi
