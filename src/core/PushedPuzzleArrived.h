/*
 * Carries a single id string, which is empty by default.
 */
#pragma once

#include <string>

namespace lumi {

struct PushedPuzzleArrived { std::string id; };

}  // namespace lumi
