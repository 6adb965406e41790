/*
 * Checks the text form of clock offsets in both directions, then that an offset set during a run
 * moves the times read from the clock and is gone when a new engine starts.
 */
#include "engine/Engine.h"
#include "platform/device/Clock.h"
#include "platform/device/LocalDateTime.h"

#include <gtest/gtest.h>

using lumi::platform::Clock;
using namespace std::chrono_literals;

namespace {

TEST(ClockTest, OffsetsParseAndFormat) {
    struct Case {
        const char* text;
        std::optional<std::chrono::seconds> offset;
        const char* formatted;
    };
    // Units must run from large to small, each at most once, after at most one sign; only 0 may
    // stand without a unit. Formatting carries into larger units, so 90s comes back as 1m30s.
    const Case cases[] = {
        {"25h", 25h, "1d1h"},      {"-1d", -24h, "-1d"},          {"1d2h30m", 26h + 30min, "1d2h30m"},
        {"90s", 90s, "1m30s"},     {"0", 0s, "0"},                 {"+2m", 2min, "2m"},
        {"", std::nullopt, ""},    {"h", std::nullopt, ""},        {"25", std::nullopt, ""},
        {"2h1d", std::nullopt, ""}, {"1h1h", std::nullopt, ""},    {"1x", std::nullopt, ""},
        {"--1d", std::nullopt, ""}, {"99999999999d", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Clock::ParseOffset(c.text), c.offset) << c.text;
        if (c.offset) EXPECT_EQ(Clock::FormatOffset(*c.offset), c.formatted) << c.text;
    }
}

TEST(ClockTest, EveryNowOfARunMovesWithItsOffsetAndANewRunStartsAtZero) {
    {
        lumi::engine::Engine engine;
        const auto before = Clock::Now();
        Clock::SetOffset(25h);
        const auto ahead = Clock::Now() - before;
        EXPECT_GE(ahead, 25h);
        // The five seconds allow for the time that passes between the two readings.
        EXPECT_LT(ahead, 25h + 5s);
        const auto local = lumi::platform::LocalDateTime::Now().ToTimePoint();
        // The system clock itself is not shifted, so the difference shows the offset.
        EXPECT_GE(local - std::chrono::system_clock::now(), 25h - 5s);
    }
    // The first engine was destroyed at the end of the block above, so the 25 hours must not reach
    // this one.
    lumi::engine::Engine next;
    EXPECT_EQ(Clock::Offset(), 0s);
}

}  // namespace
