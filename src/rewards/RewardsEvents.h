#pragma once

#include <string>

namespace lumi {

// What the daily bonus and the guide show, raised on the engine's event bus.

// The bonus panel offers the gift of day `day`.
struct BonusOffered {
    int day = 0;
    int gems = 0;
};
// A claim paid: `balance` is the funds after it.
struct BonusPaid {
    int day = 0;
    int gems = 0;
    int balance = 0;
};
// Nothing is due yet: the next gift (or the restart of the streak) comes in `seconds`.
struct BonusCountdown {
    long long seconds = 0;
};
// A tip overlay: "shown", "done" or "already done".
struct GuideChanged {
    std::string type;
    std::string what;
};

}  // namespace lumi
