#include "rewards/DailyBonusRule.h"

#include <cstdio>

namespace lumi {

DailyBonusRule::Outcome DailyBonusRule::Evaluate(int index, long long lastClaim, long long lastConnect, long long now) {
    Outcome outcome;
    outcome.index = index < 0 ? 0 : index;
    // Away since the later of the two: a quit stored while the clock was set back is earlier
    // than the claim and must not count as time away.
    const long long since = lastConnect > lastClaim ? lastConnect : lastClaim;
    if (now >= since && now - since >= kRestart) {
        outcome.restart = true;
        outcome.index = 0;
        outcome.available = true;
        return outcome;
    }
    if (outcome.index >= kDays) {
        // Only a restart offers anything now: two days after the last claim or recorded quit.
        outcome.countdown = since + kRestart - now;
        return outcome;
    }
    const long long remaining = lastClaim + kDay - now;
    if (now >= lastClaim && remaining <= 0) {
        outcome.available = true;
        return outcome;
    }
    outcome.countdown = remaining;
    return outcome;
}

std::string DailyBonusRule::FormatCountdown(long long seconds) {
    if (seconds < 0) seconds = 0;
    char text[40];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return text;
}

}  // namespace lumi
