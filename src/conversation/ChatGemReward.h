#pragma once

#include "engine/Routine.h"

#include <random>

namespace lumi {

class UIChatController;

// The chat panel's gem award: the gems fly from the claim point into the balance, one per
// hundred, ten and one, each credited as it lands. Closing or destroying the panel ends the
// flights; the gems they carried are credited at once, so none is ever lost.
class ChatGemReward {
public:
    explicit ChatGemReward(UIChatController& panel) : panel_(panel) {}

    // Announces the award now (reply order) and starts the flights on the panel; a negative
    // count spends instead (never below 0) and is not counted as earned.
    void Award(int count);
    // Gems straight into the balance (or out of it), for when no panel can show them flying.
    static void CreditWithoutFlight(int count);
    // Credits whatever is still flying (the panel closes).
    void CreditUnfinished();
    int Flying() const { return flying_; }

private:
    engine::Routine Reward(int count);
    engine::Routine FlyGem(int value);
    static void CountEarned(int count);

    UIChatController& panel_;
    int flying_ = 0;
    int pending_ = 0;   // awarded, still flying
    int withheld_ = 0;  // spent while flying: kept back from the gems as they land
    int unearned_ = 0;  // awarded, not yet added to "gems_earned"
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace lumi
