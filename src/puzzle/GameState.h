#pragma once

#include <string>

namespace lumi {

// Process-wide values of the word puzzle: where the player is in the level sequence.
struct GameState {
    static inline int currentWorld = 0;
    static inline int currentLevel = 0;
    static inline int currentSubWorld = 0;
    static inline std::string currentSubWorldName;
};

}  // namespace lumi
