#pragma once

#include <cstdint>

namespace lumi {

// Two indices; as an intersection, Value1 is the shared letter's index in the word already on
// the board and Value2 its index in the new word.
struct PairInt {
    int32_t Value1 = 0;
    int32_t Value2 = 0;

    bool operator==(const PairInt&) const = default;
};

}  // namespace lumi
