/*
 * Checks the rule that decides, from the last claim, the last connection and the present time,
 * whether a gift is due, whether the streak restarts and how long is left to wait. A table covers
 * the decision, and a second test the countdown's text.
 */
#include "rewards/DailyBonusRule.h"

#include <gtest/gtest.h>

using lumi::DailyBonusRule;

namespace {

constexpr long long H = 3600, D = 24 * H;
constexpr long long T0 = 1'800'000'000;  // some instant

TEST(DailyBonusRuleTest, WhenTheNextGiftComes) {
    struct Case {
        const char* what;
        int index;
        long long lastClaim, lastConnect, now;
        bool restart, available;
        int indexAfter;
        long long countdown;
    };
    // Times are in seconds. A gift is due a day after the claim: 23 hours on, 24 - 23 = 1 hour is
    // left. The streak breaks by the later of claim and connection, so a quit recorded at 25 hours
    // saves it at 48. After day 7 the wait is two days, hence 48 - 25 = 23 hours in that row.
    const Case cases[] = {
        {"first start: the claim ten days back, the connect now", 0, T0 - 10 * D, T0, T0, false, true, 0, 0},
        {"claimed day 3 at 20:00, back at 19:00 the next day", 3, T0, T0 + 23 * H, T0 + 23 * H, false, false, 3, H},
        {"the same at 20:01", 3, T0, T0 + 23 * H, T0 + D + 60, false, true, 3, 0},
        {"exactly a day later: the countdown is at zero", 3, T0, T0, T0 + D, false, true, 3, 0},
        {"three days away restarts the streak", 3, T0, T0, T0 + 3 * D, true, true, 0, 0},
        {"a recorded quit keeps the streak going", 3, T0, T0 + D + H, T0 + 2 * D, false, true, 3, 0},
        {"after day 7, a day later: nothing", 7, T0, T0, T0 + D + H, false, false, 7, D - H},
        {"after day 7, two days later: day 1 again", 7, T0, T0, T0 + 2 * D, true, true, 0, 0},
        {"clock moved back before the claim: nothing, the full wait ahead", 2, T0, T0, T0 - 5 * H, false, false, 2,
         D + 5 * H},
        {"clock moved back three days: no restart either", 2, T0, T0, T0 - 3 * D, false, false, 2, 4 * D},
        {"a quit stored with the clock a day back: day 2 the day after the claim", 1, T0, T0 - D, T0 + 25 * H, false,
         true, 1, 0},
    };
    for (const Case& c : cases) {
        const auto outcome = DailyBonusRule::Evaluate(c.index, c.lastClaim, c.lastConnect, c.now);
        EXPECT_EQ(outcome.restart, c.restart) << c.what;
        EXPECT_EQ(outcome.available, c.available) << c.what;
        EXPECT_EQ(outcome.index, c.indexAfter) << c.what;
        // The countdown is compared only while the gift has to wait.
        if (!c.available) {
            EXPECT_EQ(outcome.countdown, c.countdown) << c.what;
        }
    }
}

TEST(DailyBonusRuleTest, TheCountdownShowsTotalHours) {
    // Hours are not carried into days, so two days and an hour read 49.
    EXPECT_EQ(DailyBonusRule::FormatCountdown(49 * H), "49:00:00");
    EXPECT_EQ(DailyBonusRule::FormatCountdown(H + 2 * 60 + 3), "01:02:03");
    EXPECT_EQ(DailyBonusRule::FormatCountdown(0), "00:00:00");
    // A time already past shows as zero, without a minus sign.
    EXPECT_EQ(DailyBonusRule::FormatCountdown(-5), "00:00:00");
}

}  // namespace
