/*
 * Checks how a calendar date and time turns into text and back under a US and a British culture,
 * how its day and second arithmetic behaves, and how a culture is picked from a locale name or the
 * environment. Most tests walk a table of rows and print the row's text or locale when a check
 * fails. Expected values are built from plain fields, so they do not depend on the parser under
 * test. Two tests touch state shared by the whole process, the log's sinks and the environment
 * variables, and have to put it back before they end.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "platform/device/DateTimeCulture.h"
#include "platform/device/LocalDateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumi::platform {
namespace {

using engine::CaptureLogSink;
using engine::Log;
using engine::LogLevel;

// Fields that are rejected record a test failure and then yield a default value, so a mistyped
// date in a table is reported instead of throwing out of the test.
LocalDateTime At(int y, int mo, int d, int h, int mi, int s) {
    auto value = LocalDateTime::FromFields(y, mo, d, h, mi, s);
    EXPECT_TRUE(value.has_value());
    return value.value_or(LocalDateTime());
}

TEST(LocalDateTime, FormatsAndParsesBackInBothCultures) {
    struct Case {
        LocalDateTime when;
        std::string us;
        std::string gb;
    };
    // The rows sit on the edges of the 12-hour clock: hour 0 is written 12 AM, hour 12 is 12 PM
    // and hour 13 is 1 PM. They also show the padding: US day, month and hour go unpadded, the
    // British ones take two digits, and the year 999 is filled up to 0999 in both.
    const std::vector<Case> cases = {
        {At(2026, 12, 23, 0, 5, 9), "12/23/2026 12:05:09 AM", "23/12/2026 00:05:09"},
        {At(2026, 12, 23, 11, 59, 59), "12/23/2026 11:59:59 AM", "23/12/2026 11:59:59"},
        {At(2026, 12, 23, 12, 0, 0), "12/23/2026 12:00:00 PM", "23/12/2026 12:00:00"},
        {At(2026, 1, 2, 13, 7, 8), "1/2/2026 1:07:08 PM", "02/01/2026 13:07:08"},
        {At(2024, 2, 29, 23, 0, 0), "2/29/2024 11:00:00 PM", "29/02/2024 23:00:00"},
        {At(999, 3, 4, 5, 6, 7), "3/4/0999 5:06:07 AM", "04/03/0999 05:06:07"},
    };
    const DateTimeCulture us = DateTimeCulture::EnUS();
    const DateTimeCulture gb = DateTimeCulture::EnGB();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.us);
        EXPECT_EQ(c.when.Format(us), c.us);
        EXPECT_EQ(c.when.Format(gb), c.gb);
        // Parse returns an optional, and an empty one is unequal to any date, so a text that fails
        // to parse fails this check too.
        EXPECT_EQ(LocalDateTime::Parse(c.us, us), c.when);
        EXPECT_EQ(LocalDateTime::Parse(c.gb, gb), c.when);
    }
    // The designator is accepted in lower case as well, though Format writes it in capitals; 6 pm
    // becomes hour 18.
    EXPECT_EQ(LocalDateTime::Parse("12/23/2026 6:05:09 pm", us), At(2026, 12, 23, 18, 5, 9));
}

TEST(LocalDateTime, TextsThatDoNotMatchThePatternDoNotParse) {
    const DateTimeCulture us = DateTimeCulture::EnUS();
    const DateTimeCulture gb = DateTimeCulture::EnGB();
    // The rows point at the two cultures above, which therefore have to outlive the table.
    const std::vector<std::pair<std::string, const DateTimeCulture*>> bad = {
        {"", &us},
        {"13/1/2026 1:00:00 PM", &us},       // month 13
        {"2/30/2026 1:00:00 AM", &us},       // no such day
        {"2/29/2023 1:00:00 AM", &us},       // not a leap year
        {"1/2/2026 13:00:00 PM", &us},       // 12-hour clock
        {"1/2/2026 0:00:00 AM", &us},        // hour 0 on a 12-hour clock
        {"1/2/2026 1:00:00", &us},           // designator missing
        {"1/2/2026 1:00:00 AM later", &us},  // trailing text
        {"1/2/26 1:00:00 AM", &us},          // two-digit year
        {"1/2/2026 1:0:00 AM", &us},         // minutes need two digits
        {"1/2/2026 1:00:61 AM", &us},        // seconds out of range
        {"12/23/2026 12:05:09 AM", &gb},     // a US text read as British
        {"2/1/2026 13:07:08", &gb},          // day and month need two digits
        {"23/12/2026 24:00:00", &gb},
        {"23-12-2026 10:00:00", &gb},
    };
    for (const auto& [text, culture] : bad) {
        EXPECT_EQ(LocalDateTime::Parse(text, *culture), std::nullopt) << text << " as " << culture->Name();
    }
}

// A stored text is read in the device culture, then in the other known ones (it was written
// before the locale changed); only a text that none reads is warned about and absent.
TEST(LocalDateTime, AStoredTextIsReadInAnyKnownCultureElseLoggedAndAbsent) {
    auto sink = std::make_shared<CaptureLogSink>();
    // The sink stays registered until RemoveSink at the end. The checks in between are EXPECTs,
    // which do not leave the function; an ASSERT here could return early and leave the sink
    // attached for later tests.
    Log::AddSink(sink);
    const DateTimeCulture us = DateTimeCulture::EnUS();
    const DateTimeCulture gb = DateTimeCulture::EnGB();
    const auto midnight = At(2026, 12, 23, 0, 5, 9);
    const struct {
        const char* text;
        const DateTimeCulture* device;
        std::optional<LocalDateTime> expected;
        // Expected number of warnings that quote the setting's name, and equally of those that
        // quote the text. An empty text counts as nothing stored: it is absent without a warning.
        int warnings;
    } cases[] = {
        {"", &us, std::nullopt, 0},
        {"12/23/2026 12:05:09 AM", &us, midnight, 0},
        {"23/12/2026 00:05:09", &us, midnight, 0},     // written under en-GB
        {"12/23/2026 12:05:09 AM", &gb, midnight, 0},  // written under en-US
        {"31.12.2025 23:00", &gb, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        // The sink gathers messages across rows, so it is emptied to make the counts below belong
        // to this row alone.
        sink->Clear();
        EXPECT_EQ(LocalDateTime::ParseStored("LastConnectTime", c.text, *c.device), c.expected)
            << c.text << " on " << c.device->Name();
        EXPECT_EQ(sink->Count(LogLevel::Warning, "\"LastConnectTime\""), c.warnings) << c.text;
        EXPECT_EQ(sink->Count(LogLevel::Warning, "\"" + std::string(c.text) + "\""), c.warnings) << c.text;
    }
    Log::RemoveSink(sink);
}

TEST(LocalDateTime, CalendarArithmetic) {
    // Borrows across both month and year: five days back from 5 January is 31 December, five more
    // is the 26th.
    EXPECT_EQ(At(2026, 1, 5, 10, 0, 0).AddDays(-10), At(2025, 12, 26, 10, 0, 0));
    EXPECT_EQ(At(2024, 2, 28, 23, 59, 59).AddSeconds(1), At(2024, 2, 29, 0, 0, 0));
    EXPECT_EQ(At(2024, 3, 1, 0, 0, 0).AddSeconds(-1), At(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(At(1970, 1, 1, 0, 0, 0).AddDays(-1), At(1969, 12, 31, 0, 0, 0));
    // The time of day does not count: the last second of the epoch day still belongs to day 0.
    EXPECT_EQ(At(1970, 1, 1, 23, 59, 59).DaysSinceEpoch(), 0);
    // 30 years of 365 days are 10950, the 7 leap days from 1972 to 1996 make 10957 for 1 January
    // 2000, and January's 31 and February's 29 days add 60.
    EXPECT_EQ(At(2000, 3, 1, 12, 0, 0).DaysSinceEpoch(), 11017);
    // Days before the epoch count downwards from -1, so the division must not round towards zero
    // for earlier times.
    EXPECT_EQ(At(1969, 12, 31, 0, 0, 0).DaysSinceEpoch(), -1);
    // One day and one hour: 86400 + 3600 seconds.
    EXPECT_EQ(At(2026, 12, 23, 1, 0, 0).LocalSeconds() - At(2026, 12, 22, 0, 0, 0).LocalSeconds(), 90000);
    EXPECT_LT(At(2026, 12, 22, 23, 0, 0), At(2026, 12, 23, 0, 0, 0));
}

TEST(LocalDateTime, ConvertsToAndFromTheClock) {
    // Cut to whole seconds, because the date is made of fields no finer than that; a leftover
    // fraction would break the equality after the round trip.
    auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
    LocalDateTime local = LocalDateTime::FromTimePoint(now);
    EXPECT_EQ(local.ToTimePoint(), now);
    // Ten days back on the calendar is ten days back on the clock, give or take a DST hour.
    auto back = local.AddDays(-10).ToTimePoint();
    // 240 hours are the ten days. A change of clocks inside that span moves the result by an hour,
    // which the tolerance allows for.
    EXPECT_LE(std::chrono::abs(now - back - std::chrono::hours(240)), std::chrono::hours(1));
}

TEST(DateTimeCulture, ChosenFromTheLocaleName) {
    // Encoding and modifier suffixes such as .UTF-8 and @euro do not affect the choice. Ireland
    // gets the British culture, while the plain C locale, another language or an empty name falls
    // back to en-US.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"en_US.UTF-8", "en-US"}, {"en_GB.UTF-8", "en-GB"}, {"en_GB", "en-GB"},       {"en_IE@euro", "en-GB"},
        {"C", "en-US"},           {"POSIX", "en-US"},       {"fr_FR.UTF-8", "en-US"}, {"", "en-US"},
    };
    for (const auto& [locale, culture] : cases) {
        EXPECT_EQ(DateTimeCulture::FromLocaleName(locale).Name(), culture) << locale;
    }
    EXPECT_EQ(DateTimeCulture::EnUS().Pattern(), "M/d/yyyy h:mm:ss tt");
    EXPECT_EQ(DateTimeCulture::EnGB().Pattern(), "dd/MM/yyyy HH:mm:ss");
}

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    // A null value unsets the variable. The old value is copied into a string before the change,
    // since the pointer from getenv may no longer be valid after setenv or unsetenv.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    // Undoes the changes last to first, so a name that was set twice ends up with the value it had
    // before the first Set.
    ~ScopedEnvironment() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    // Name and former value in the order of the calls; nullopt means the variable did not exist,
    // which is kept apart from an empty value.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(DateTimeCulture, EnvironmentPrecedenceIsLcAllThenLcTimeThenLang) {
    struct Case {
        const char* lcAll;
        const char* lcTime;
        const char* lang;
        const char* culture;
    };
    // A null means the variable is unset. In the last row LC_ALL exists but is empty, and it is
    // passed over just like an unset one, so LC_TIME decides and gives en-GB.
    const std::vector<Case> cases = {
        {nullptr, nullptr, nullptr, "en-US"},       {nullptr, nullptr, "en_GB.UTF-8", "en-GB"},
        {nullptr, "en_GB.UTF-8", "en_US", "en-GB"}, {"en_US.UTF-8", "en_GB.UTF-8", "en_GB", "en-US"},
        {"", "en_GB.UTF-8", "en_US", "en-GB"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop, so the real environment is back before the next row is
        // set up.
        ScopedEnvironment environment;
        environment.Set("LC_ALL", c.lcAll);
        environment.Set("LC_TIME", c.lcTime);
        environment.Set("LANG", c.lang);
        EXPECT_EQ(DateTimeCulture::FromEnvironment().Name(), c.culture)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcTime ? c.lcTime : "-") << " " << (c.lang ? c.lang : "-");
    }
}

}  // namespace
}  // namespace lumi::platform

namespace {

TEST(LocalDateTimeShortTime, FollowsTheCulture) {
    // value() throws if the fields are rejected, which ends the test here instead of checking a
    // default date.
    auto t = lumi::platform::LocalDateTime::FromFields(2026, 12, 23, 18, 5, 9).value();
    EXPECT_EQ(t.FormatShortTime(lumi::platform::DateTimeCulture::EnUS()), "6:05 PM");
    EXPECT_EQ(t.FormatShortTime(lumi::platform::DateTimeCulture::EnGB()), "18:05");
    auto midnight = lumi::platform::LocalDateTime::FromFields(2026, 1, 1, 0, 30, 0).value();
    // Hour 0 reads as 12 on the 12-hour clock, and the seconds are left out.
    EXPECT_EQ(midnight.FormatShortTime(lumi::platform::DateTimeCulture::EnUS()), "12:30 AM");
}

}  // namespace
