/*
 * Converts between sample positions and seconds and measures loudness, with both conversions
 * answering zero when the rate is not positive.
 */
#include "platform/speech/AudioBuffer.h"

#include <cmath>
#include <utility>

namespace lumi::platform {

AudioBuffer::AudioBuffer(std::vector<std::int16_t> samples_, int sampleRate_)
    : samples(std::move(samples_)), sampleRate(sampleRate_) {}

double AudioBuffer::DurationSeconds() const { return SecondsAt(samples.size()); }

double AudioBuffer::SecondsAt(std::size_t samplePosition) const {
    if (sampleRate <= 0) return 0.0;
    return static_cast<double>(samplePosition) / sampleRate;
}

std::size_t AudioBuffer::SampleAt(double seconds) const {
    // The negated comparison also catches NaN, which would otherwise reach the cast below.
    if (sampleRate <= 0 || !(seconds > 0.0)) return 0;
    const double position = seconds * sampleRate;
    // Compared as doubles before the cast, because a huge or infinite position would not fit
    // std::size_t.
    if (position >= static_cast<double>(samples.size())) return samples.size();
    return static_cast<std::size_t>(position);
}

double AudioBuffer::Rms() const {
    if (samples.empty()) return 0.0;
    double sum = 0.0;
    for (std::int16_t s : samples) {
        const double v = s / 32768.0;
        sum += v * v;
    }
    return std::sqrt(sum / samples.size());
}

}  // namespace lumi::platform
