#include "puzzle/Position.h"

namespace lumi::puzzle {

void Position::Set(int32_t newX, int32_t newY) {
    x = newX;
    y = newY;
}

std::string Position::ToString() const {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

}  // namespace lumi::puzzle
