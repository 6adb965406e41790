#pragma once

#include "engine/AudioClip.h"

#include <filesystem>
#include <memory>
#include <string>

namespace lumi::platform {

// Sound files as engine clips, through libsndfile: WAV, Ogg Vorbis, FLAC; several channels
// mixed down to mono.
class AudioClipFile {
public:
    // Throws std::runtime_error naming the file when it cannot be read.
    static std::shared_ptr<const engine::AudioClip> Load(const std::filesystem::path& path, std::string name);
};

}  // namespace lumi::platform
