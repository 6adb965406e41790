/*
 * Sets a cell's two coordinates in place and writes them as text, such as "(3, -1)".
 */
#include "puzzle/Position.h"

namespace lumi {

void Position::Set(int32_t newX, int32_t newY) {
    x = newX;
    y = newY;
}

std::string Position::ToString() const {
    std::string text = "(";
    text += std::to_string(x);
    text += ", ";
    text += std::to_string(y);
    text += ")";
    return text;
}

}  // namespace lumi
