#pragma once

#include "platform/audio/AudioCapture.h"

#include <chrono>
#include <filesystem>
#include <vector>

namespace lumi::platform {

// --mic-file: a sound file standing for the microphone. Each Start plays the file from its
// beginning at real-time pace, then silence, as a quiet room would. Any PCM rate or channel
// count is mixed to mono and resampled to the rate asked for.
class MicFileCapture : public AudioCapture {
public:
    // Throws std::runtime_error naming the file when it is missing or unreadable.
    MicFileCapture(const std::filesystem::path& file, int sampleRate);

    // Why `file` cannot serve as the microphone (missing, not a sound file), or none.
    static std::optional<std::string> Check(const std::filesystem::path& file);

    std::optional<std::string> Problem() const override { return std::nullopt; }
    int SampleRate() const override { return sampleRate_; }
    bool Start() override;
    void Stop() override;
    std::size_t Read(std::int16_t* out, std::size_t count, std::chrono::milliseconds wait) override;

    const std::vector<std::int16_t>& Samples() const { return samples_; }

private:
    using Clock = std::chrono::steady_clock;

    int sampleRate_;
    std::vector<std::int16_t> samples_;
    bool recording_ = false;
    Clock::time_point started_;
    std::uint64_t delivered_ = 0;
};

}  // namespace lumi::platform
