/*
 * Converts mono 16-bit samples in two stages: a low-pass when the rate goes down, then linear
 * interpolation at evenly spaced source positions. The filter keeps the length and the source
 * rate, so the interpolation indexes its result just as it would the plain samples.
 */
#include "platform/audio/Resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace lumi::platform {

namespace {
// Low-pass at `cutoff` (fraction of the source rate, < 0.5) with a Hann-windowed sinc.
std::vector<float> LowPass(const std::vector<std::int16_t>& in, double cutoff) {
    constexpr int kHalf = 16;
    std::vector<float> taps(2 * kHalf + 1);
    double sum = 0.0;
    for (int i = -kHalf; i <= kHalf; ++i) {
        const double x = 2.0 * cutoff * i;
        const double sinc = i == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
        const double window = 0.5 * (1.0 + std::cos(std::numbers::pi * i / (kHalf + 1)));
        taps[static_cast<std::size_t>(i + kHalf)] = static_cast<float>(sinc * window);
        sum += sinc * window;
    }
    // Scales the taps to sum to 1, so a constant signal keeps its level.
    for (float& tap : taps) tap = static_cast<float>(tap / sum);
    std::vector<float> out(in.size());
    const auto n = static_cast<long>(in.size());
    for (long i = 0; i < n; ++i) {
        double acc = 0.0;
        for (int k = -kHalf; k <= kHalf; ++k) {
            const long j = i + k;
            // Samples beyond either end count as zero, without rescaling the remaining taps.
            if (j >= 0 && j < n) acc += taps[static_cast<std::size_t>(k + kHalf)] * in[static_cast<std::size_t>(j)];
        }
        out[static_cast<std::size_t>(i)] = static_cast<float>(acc);
    }
    return out;
}
}  // namespace

std::vector<std::int16_t> Resampler::Convert(const std::vector<std::int16_t>& samples, int fromRate, int toRate) {
    if (fromRate <= 0 || toRate <= 0) throw std::invalid_argument("sample rates must be positive");
    if (fromRate == toRate || samples.empty()) return samples;
    std::vector<float> source;
    // The cutoff sits just under half the target rate: 48000 to 16000 gives 0.15 of the source
    // rate, or 7200 Hz.
    if (toRate < fromRate)
        source = LowPass(samples, 0.45 * toRate / fromRate);
    else
        source.assign(samples.begin(), samples.end());
    // Source samples per output sample. From 8000 to 16000 it is 0.5, so 100 samples become 200
    // and output 3 lies at 1.5, halfway between source samples 1 and 2.
    const double step = static_cast<double>(fromRate) / toRate;
    const auto count = static_cast<std::size_t>(std::floor(samples.size() / step));
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double at = i * step;
        const auto index = static_cast<std::size_t>(at);
        const double fraction = at - index;
        const float a = source[index];
        // The last source sample has no right neighbour and is held.
        const float b = index + 1 < source.size() ? source[index + 1] : a;
        const double value = a + (b - a) * fraction;
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
    }
    return out;
}

}  // namespace lumi::platform
