#pragma once

#include "puzzle/GameLevel.h"

#include <string>

namespace lumi {

// A pushed puzzle waiting in the queue, with the notification id it pays under.
struct PushedPuzzle {
    std::string id;
    GameLevel level;
};

}  // namespace lumi
