#pragma once

#include "engine/Routine.h"

#include <random>

namespace lumi {

class UIChatController;

// The chat panel's gem award. The gems are stored the moment they are awarded, before the
// award is announced, so a crash right after the announcement loses none; the flight from the
// claim point into the balance (one gem per hundred, ten and one) only shows them. They count
// as earned when the flight ends, or when the panel closes and ends it.
class ChatGemReward {
public:
    explicit ChatGemReward(UIChatController& panel) : panel_(panel) {}

    // Stores the award, announces it (reply order) and starts the flights on the panel; a
    // negative count spends instead (never below 0), has no flight and is not counted as earned.
    void Award(int count);
    // Gems straight into the balance (or out of it), for when no panel can show them flying.
    static void CreditWithoutFlight(int count);
    // Counts as earned whatever is still flying (the panel closes).
    void CreditUnfinished();
    int Flying() const { return flying_; }

private:
    engine::Routine Reward(int count);
    engine::Routine FlyGem(int value);  // the picture of one gem of `value`
    static void CountEarned(int count);

    UIChatController& panel_;
    int flying_ = 0;
    int unearned_ = 0;  // awarded, not yet added to "gems_earned"
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace lumi
