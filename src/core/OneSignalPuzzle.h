#pragma once

#include <string>

namespace lumi {

// A word puzzle delivered by a push notification, waiting to be played.
struct OneSignalPuzzle {
    std::string word;
    std::string answer;
    std::string valid_word;
    int bonus_gem = 0;
};

}  // namespace lumi
