#pragma once

#include "platform/speech/AudioBuffer.h"

#include <filesystem>

namespace lumi::platform {

// 16-bit mono WAV files through libsndfile. Failures throw std::runtime_error naming the file.
class WavFile {
public:
    static void Write(const std::filesystem::path& path, const AudioBuffer& audio);
    // Reads any file libsndfile knows; several channels are mixed down to mono.
    static AudioBuffer Read(const std::filesystem::path& path);
};

}  // namespace lumi::platform
