#pragma once

#include <cstdint>
#include <vector>

namespace lumi::platform {

// Rate conversion of mono 16-bit audio for recognition: a windowed-sinc low-pass when going
// down (no aliasing of the high band into speech), linear interpolation.
class Resampler {
public:
    // Throws std::invalid_argument when a rate is not positive.
    static std::vector<std::int16_t> Convert(const std::vector<std::int16_t>& samples, int fromRate, int toRate);
};

}  // namespace lumi::platform
