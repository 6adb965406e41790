/*
 * Reads the whole file, then moves its samples into the clip without copying them here; a read
 * error reaches the caller.
 */
#include "platform/audio/AudioClipFile.h"

#include "platform/speech/WavFile.h"

#include <utility>

namespace lumi::platform {

std::shared_ptr<const engine::AudioClip> AudioClipFile::Load(const std::filesystem::path& path, std::string name) {
    AudioBuffer audio = WavFile::Read(path);
    return engine::AudioClip::FromInt16(std::move(name), audio.sampleRate, std::move(audio.samples));
}

}  // namespace lumi::platform
