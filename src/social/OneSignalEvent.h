#pragma once

#include <string>

namespace lumi {

// The user tags that follow the gems and the word game, sent through the push service in
// the order operators rely on: a tally first, then the balance it changed.
class OneSignalEvent {
public:
    static constexpr const char* CURRENT_GEM_TAG = "gems_current";
    static constexpr const char* BUY_GEM_TOTAL_EARNED_TAG = "gems_earned";
    static constexpr const char* BUY_GEM_TOTAL_SPENT_TAG = "gems_spent";
    static constexpr const char* CURRENT_WORD_GAME_TAG = "word_game";

    // "gems_current" = the gem funds.
    static void SendCurrentGemTag();
    // "gems_spent" = its tally, then "gems_current".
    static void SendSpentGemTag();
    // "gems_earned" = its tally, then "gems_current".
    static void SendEanredGemTag();
    // "word_game" = "world-W-SUBWORLDNAME-L".
    static void SendCurrentWordGameLevel(int world, const std::string& subWorldName, int level);
};

}  // namespace lumi
