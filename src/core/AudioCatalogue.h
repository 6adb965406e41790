#pragma once

#include "engine/AudioClip.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumi {

// The app's sound files by name, as listed in audio/audio.json: one group per player
// ("music", "effects"), each a map of name to file under audio/. A clip is decoded on first
// use and kept; a missing or unreadable file is logged once and reads as no clip.
class AudioCatalogue {
public:
    static constexpr const char* kFile = "audio/audio.json";

    // Reads the group from the catalogue; a missing or broken catalogue is logged and leaves
    // the group empty.
    explicit AudioCatalogue(std::string group);

    // The clip called `name`, or null (unknown name or unreadable file).
    std::shared_ptr<const engine::AudioClip> Clip(const std::string& name);
    bool Has(const std::string& name) const { return files_.contains(name); }
    std::vector<std::string> Names() const;

private:
    std::string group_;
    std::map<std::string, std::string> files_;                                // name -> path under audio/
    std::map<std::string, std::shared_ptr<const engine::AudioClip>> loaded_;  // null: failed
};

}  // namespace lumi
