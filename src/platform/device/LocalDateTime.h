#pragma once

#include "platform/device/DateTimeCulture.h"

#include <chrono>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumi::platform {

// A local calendar date and clock time to the second, as the stored date-time texts hold it.
// Arithmetic works on the local calendar (adding a day keeps the clock time), which is how
// the app's "now minus 10 days" and day counting are meant.
class LocalDateTime {
public:
    // 1 January 1970, 00:00:00.
    LocalDateTime() = default;

    // Now as the app's clock gives it (system time plus the set offset).
    static LocalDateTime Now();
    static LocalDateTime FromTimePoint(std::chrono::system_clock::time_point when);
    // nullopt when a field is out of range (year 1..9999, real calendar days).
    static std::optional<LocalDateTime> FromFields(int year, int month, int day, int hour, int minute, int second);

    // The culture's general pattern, e.g. "12/23/2026 6:05:09 PM" (en-US).
    std::string Format(const DateTimeCulture& culture) const;
    // The culture's short time, e.g. "6:05 PM" (en-US) or "18:05" (en-GB).
    std::string FormatShortTime(const DateTimeCulture& culture) const;
    // The exact inverse of Format; nullopt for any text that does not match the pattern.
    static std::optional<LocalDateTime> Parse(std::string_view text, const DateTimeCulture& culture);
    // Parse for a stored key: the device culture first, then the other known cultures (the
    // text may have been written under another locale). An empty text is absent; a text that
    // parses in none is logged as a warning that quotes it (so it is not lost) and is then
    // treated as absent.
    static std::optional<LocalDateTime> ParseStored(std::string_view key, std::string_view text,
                                                    const DateTimeCulture& culture);

    LocalDateTime AddDays(int days) const;
    LocalDateTime AddSeconds(std::int64_t seconds) const;

    // Whole days since 1 January 1970 on the local calendar.
    std::int64_t DaysSinceEpoch() const;
    // Seconds since 1 January 1970 00:00:00 on the local calendar; differences of two of
    // these are local clock differences.
    std::int64_t LocalSeconds() const;
    // The instant this local time names (DST resolved by the C library).
    std::chrono::system_clock::time_point ToTimePoint() const;

    int Year() const { return year_; }
    int Month() const { return month_; }
    int Day() const { return day_; }
    int Hour() const { return hour_; }
    int Minute() const { return minute_; }
    int Second() const { return second_; }

    friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;

private:
    std::string FormatPattern(const std::string& pattern, const DateTimeCulture& culture) const;
    static LocalDateTime FromLocalSeconds(std::int64_t seconds);

    int year_ = 1970;
    int month_ = 1;
    int day_ = 1;
    int hour_ = 0;
    int minute_ = 0;
    int second_ = 0;
};

}  // namespace lumi::platform
