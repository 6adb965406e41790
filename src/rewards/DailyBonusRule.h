#pragma once

#include <string>

namespace lumi {

// The daily bonus's rule on UTC instants (Unix seconds), so travel or a change of zone moves
// nothing: the next day's gift comes 24 h after the last claim; two days away (since the later
// of the last claim and the last recorded quit) restarts the streak; after day 7 nothing is
// offered until it restarts. A clock that went back before the last claim offers nothing.
class DailyBonusRule {
public:
    static constexpr long long kDay = 24LL * 3600;
    static constexpr long long kRestart = 48LL * 3600;
    static constexpr int kDays = 7;

    struct Outcome {
        bool restart = false;     // the streak starts again at day 1 (index 0)
        bool available = false;   // the slot at `index` can be claimed now
        int index = 0;            // days claimed in the current streak, after a restart
        long long countdown = 0;  // when not available: seconds until something is due (0: never)
    };

    static Outcome Evaluate(int index, long long lastClaim, long long lastConnect, long long now);
    // "HH:MM:SS" with total hours (49 h is "49:00:00"); negative counts as zero.
    static std::string FormatCountdown(long long seconds);
};

}  // namespace lumi
