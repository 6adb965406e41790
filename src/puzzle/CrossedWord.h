#pragma once

#include "puzzle/Position.h"

#include <string>

namespace lumi {

// One placed word: the cell of its first letter, the word as given, and its direction.
struct CrossedWord {
    Position position;
    std::u16string word;
    bool horizontal = true;

    bool operator==(const CrossedWord&) const = default;
};

}  // namespace lumi
