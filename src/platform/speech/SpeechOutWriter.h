#pragma once

#include "platform/speech/AudioBuffer.h"

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

namespace lumi::platform {

// Keeps what the mixer played for checking by ear or by tool: one numbered WAV per utterance
// ("0001-say.wav") or clip ("0002-clip-bonjour.wav"). Numbering goes on after the highest
// number already in the directory, so an earlier run's files are never overwritten.
class SpeechOutWriter {
public:
    // Creates the directory; throws std::runtime_error when it cannot.
    explicit SpeechOutWriter(std::filesystem::path directory);

    // The written file, or none (with an error line) when writing failed.
    std::optional<std::filesystem::path> WriteSay(const AudioBuffer& audio);
    std::optional<std::filesystem::path> WriteClip(std::string_view clipName, const AudioBuffer& audio);
    // "NNNN-PREFIX-NAME.wav", both parts reduced to plain name characters.
    std::optional<std::filesystem::path> WriteLabelled(std::string_view prefix, std::string_view name,
                                                       const AudioBuffer& audio);

    const std::filesystem::path& Directory() const { return directory_; }

private:
    std::optional<std::filesystem::path> Write(std::string_view label, const AudioBuffer& audio);

    std::filesystem::path directory_;
    std::mutex lock_;
    unsigned next_ = 1;
};

}  // namespace lumi::platform
