#pragma once

#include <string>

namespace lumi {

// One puzzle level: the wheel's letters, the board's answers and every accepted word.
struct GameLevel {
    // Letters of the wheel; surrounding blanks are ignored.
    std::string word;
    // Words of the board, "|"-separated.
    std::string answers;
    // Every accepted word in lower case, "|"-separated; one not on the board is an extra word.
    std::string validWords;
    // True for a level made from a pushed puzzle.
    bool isEventPuzzle = false;
    // Gems paid when the level is completed.
    int bonus_gem = 0;
};

}  // namespace lumi
