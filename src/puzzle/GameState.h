#pragma once

#include "engine/Engine.h"

#include <string>

namespace lumi {

// Where the player is in the word puzzle's level sequence, for this run.
struct GameState {
    int currentWorld = 0;
    int currentLevel = 0;
    int currentSubWorld = 0;
    std::string currentSubWorldName;

    static GameState& Current() { return engine::Engine::Current().RunState<GameState>(); }
};

}  // namespace lumi
