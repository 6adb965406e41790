#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumi::platform {

// Mono 16-bit PCM, the form every speech path (synthesis, clips, WAV files, mixer) shares.
class AudioBuffer {
public:
    AudioBuffer() = default;
    AudioBuffer(std::vector<std::int16_t> samples, int sampleRate);

    std::size_t SampleCount() const { return samples.size(); }
    bool Empty() const { return samples.empty(); }
    // 0 when the rate is unknown (not positive), so callers never divide by zero.
    double DurationSeconds() const;
    double SecondsAt(std::size_t samplePosition) const;
    std::size_t SampleAt(double seconds) const;  // clamped to [0, SampleCount()]
    // Root mean square over the whole buffer, 0..1 of full scale.
    double Rms() const;

    std::vector<std::int16_t> samples;
    int sampleRate = 22050;
};

}  // namespace lumi::platform
