#pragma once

#include <algorithm>
#include <vector>

namespace lumi::bench {

// The value below which the fraction `p` of the samples lie (p = 1: the largest).
inline double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p * static_cast<double>(values.size())))];
}

}  // namespace lumi::bench
