#pragma once

#include <string>

namespace lumi {

// A number as the happening lines show it: shortest form, "80" rather than "80.000000".
std::string NumberText(double value);

}  // namespace lumi
