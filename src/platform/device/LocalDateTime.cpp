/*
 * Keeps a date and time as six calendar fields and converts them to and from culture patterns, a
 * linear count of local seconds, and system time points. FormatPattern and Parse walk a pattern
 * the same way, by runs of equal letters, so one pattern text serves both directions. Arithmetic
 * turns the fields into seconds, adds, and turns the sum back into fields, with no time zone
 * involved. The zone matters only in FromTimePoint and ToTimePoint, where the C library applies
 * it.
 */
#include "platform/device/LocalDateTime.h"

#include "platform/device/Clock.h"

#include "engine/Log.h"

#include <cctype>
#include <ctime>

namespace lumi::platform {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date, and back (H. Hinnant's algorithms).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March here, so January and February belong to the year before and a
    // leap day is the last day of its year.
    y -= m <= 2;
    // An era is 400 years, after which the calendar repeats. The 399 makes the division round down
    // for negative years: y = -1 gives era -1 and yoe 399, keeping yoe in 0..399.
    std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Months run from March = 0 to February = 11, and (153 * month + 2) / 5 is the number of days
    // before one: April gives 155 / 5 = 31. The -3 wraps in unsigned arithmetic and the sum still
    // comes out right.
    unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the days in an era, 719468 those from 0000-03-01 to 1970-01-01. For 1970-01-01 era
    // is 4 and doe 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
    z += 719468;
    // Rounds down for negative days too, so doe stays in 0..146096.
    std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term covers the final day of an
    // era, doe 146096, which would otherwise come out as year 400 instead of 399.
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverts the month formula of DaysFromCivil: doy 31 gives 157 / 153 = 1, which is April.
    unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February go back to the calendar year they were taken from.
    year = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2));
}

// The month indexes the table, so it must be in 1..12 already.
int DaysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

bool IsPatternLetter(char c) {
    return c == 'M' || c == 'd' || c == 'y' || c == 'h' || c == 'H' || c == 'm' || c == 's' || c == 't';
}

void AppendNumber(std::string& out, int value, std::size_t minDigits) {
    std::string digits = std::to_string(value);
    // Pads but never cuts: 5 with two digits is "05", 2026 with one stays "2026".
    if (digits.size() < minDigits) {
        out.append(minDigits - digits.size(), '0');
    }
    out += digits;
}

// Reads `min`..`max` digits at `pos`.
bool ReadNumber(std::string_view text, std::size_t& pos, std::size_t min, std::size_t max, int& value) {
    std::size_t count = 0;
    value = 0;
    // Stops at `max` even if more digits follow; the extra digit then fails against the next
    // pattern character or the end check in Parse. On failure `pos` may have moved, which is
    // harmless as Parse gives up at once.
    while (count < max && pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        value = value * 10 + (text[pos] - '0');
        ++pos;
        ++count;
    }
    return count >= min;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

}  // namespace

LocalDateTime LocalDateTime::Now() { return FromTimePoint(Clock::Now()); }

LocalDateTime LocalDateTime::FromTimePoint(std::chrono::system_clock::time_point when) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    LocalDateTime result;
    // tm counts years from 1900 and months from 0.
    result.year_ = local.tm_year + 1900;
    result.month_ = local.tm_mon + 1;
    result.day_ = local.tm_mday;
    result.hour_ = local.tm_hour;
    result.minute_ = local.tm_min;
    result.second_ = local.tm_sec > 59 ? 59 : local.tm_sec;  // a leap second folds into :59
    return result;
}

std::optional<LocalDateTime> LocalDateTime::FromFields(int year, int month, int day, int hour, int minute, int second) {
    // The month is checked before DaysInMonth indexes by it. Parse relies on this test as well: a
    // date field that its pattern did not set is still -1 and is refused here.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
        return std::nullopt;
    }
    LocalDateTime result;
    result.year_ = year;
    result.month_ = month;
    result.day_ = day;
    result.hour_ = hour;
    result.minute_ = minute;
    result.second_ = second;
    return result;
}

std::string LocalDateTime::Format(const DateTimeCulture& culture) const {
    return FormatPattern(culture.Pattern(), culture);
}

std::string LocalDateTime::FormatShortTime(const DateTimeCulture& culture) const {
    return FormatPattern(culture.ShortTimePattern(), culture);
}

std::string LocalDateTime::FormatPattern(const std::string& pattern, const DateTimeCulture& culture) const {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        char letter = pattern[i];
        std::size_t run = 1;
        // Only pattern letters form runs; a literal such as '/' is copied one character at a time.
        while (IsPatternLetter(letter) && i + run < pattern.size() && pattern[i + run] == letter) {
            ++run;
        }
        switch (letter) {
            case 'M':
                AppendNumber(out, month_, run);
                break;
            case 'd':
                AppendNumber(out, day_, run);
                break;
            case 'y':
                AppendNumber(out, year_, run);
                break;
            case 'H':
                AppendNumber(out, hour_, run);
                break;
            case 'h':
                // Hours 0 and 12 both show as 12, and 18 shows as 6; the designator tells the
                // halves of the day apart.
                AppendNumber(out, hour_ % 12 == 0 ? 12 : hour_ % 12, run);
                break;
            case 'm':
                AppendNumber(out, minute_, run);
                break;
            case 's':
                AppendNumber(out, second_, run);
                break;
            case 't':
                // The designator is written once, whatever the length of the run.
                out += hour_ < 12 ? culture.AmDesignator() : culture.PmDesignator();
                break;
            default:
                out += letter;
                break;
        }
        i += run;
    }
    return out;
}

std::optional<LocalDateTime> LocalDateTime::Parse(std::string_view text, const DateTimeCulture& culture) {
    const std::string& pattern = culture.Pattern();
    // -1 marks a field not read yet. Minute and second start at 0, so a pattern may leave them
    // out.
    int year = -1, month = -1, day = -1, hour24 = -1, hour12 = -1, minute = 0, second = 0;
    int pm = -1;
    std::size_t pos = 0;
    for (std::size_t i = 0; i < pattern.size();) {
        char letter = pattern[i];
        std::size_t run = 1;
        while (IsPatternLetter(letter) && i + run < pattern.size() && pattern[i + run] == letter) {
            ++run;
        }
        i += run;
        // One letter takes one or two digits; longer runs take exactly that many.
        std::size_t min = run, max = run == 1 ? 2 : run;
        bool ok = true;
        switch (letter) {
            case 'M':
                ok = ReadNumber(text, pos, min, max, month);
                break;
            case 'd':
                ok = ReadNumber(text, pos, min, max, day);
                break;
            case 'y':
                ok = ReadNumber(text, pos, run, run, year);
                break;
            case 'H':
                ok = ReadNumber(text, pos, min, max, hour24);
                break;
            case 'h':
                ok = ReadNumber(text, pos, min, max, hour12);
                break;
            case 'm':
                ok = ReadNumber(text, pos, min, max, minute);
                break;
            case 's':
                ok = ReadNumber(text, pos, min, max, second);
                break;
            case 't': {
                std::string_view am = culture.AmDesignator(), pmText = culture.PmDesignator();
                // substr shortens at the end of the text, and `pos` never passes that end, so a
                // text that stops early is a mismatch and not an exception.
                if (EqualsIgnoringCase(text.substr(pos, am.size()), am)) {
                    pm = 0;
                    pos += am.size();
                } else if (EqualsIgnoringCase(text.substr(pos, pmText.size()), pmText)) {
                    pm = 1;
                    pos += pmText.size();
                } else {
                    ok = false;
                }
                break;
            }
            default:
                ok = pos < text.size() && text[pos] == letter;
                pos += ok ? 1 : 0;
                break;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    // Left-over text fails the parse, so "12/23/2026 6:05:09 PM x" is refused.
    if (pos != text.size()) {
        return std::nullopt;
    }
    int hour = hour24;
    // A 12-hour value needs its designator: 12 AM becomes 0, 12 PM becomes 12, 6 PM becomes 18.
    if (hour12 >= 0) {
        if (hour12 < 1 || hour12 > 12 || pm < 0) {
            return std::nullopt;
        }
        hour = hour12 % 12 + (pm == 1 ? 12 : 0);
    }
    if (hour < 0) {
        return std::nullopt;
    }
    return FromFields(year, month, day, hour, minute, second);
}

std::optional<LocalDateTime> LocalDateTime::ParseStored(std::string_view key, std::string_view text,
                                                        const DateTimeCulture& culture) {
    if (text.empty()) {
        return std::nullopt;
    }
    // Trying several cultures cannot swap day and month by accident: the en-US pattern demands AM
    // or PM, and the en-GB one allows nothing after the seconds, so a text fits one of them at
    // most.
    if (auto parsed = Parse(text, culture)) return parsed;
    // Written under another locale (the device's language changed since): still the same time.
    for (const DateTimeCulture& other : DateTimeCulture::Known())
        if (other.Name() != culture.Name())
            if (auto parsed = Parse(text, other)) return parsed;
    engine::Log::Warning("Stored date-time \"" + std::string(key) + "\" does not parse as " + culture.Name() +
                         " or any other known culture: \"" + std::string(text) + "\"; treating it as absent");
    return std::nullopt;
}

// The cast comes before the product, which would overflow a 32-bit int from 24856 days on. A day
// is always 86400 here because local seconds know no DST shifts.
LocalDateTime LocalDateTime::AddDays(int days) const { return AddSeconds(static_cast<std::int64_t>(days) * 86400); }

LocalDateTime LocalDateTime::AddSeconds(std::int64_t seconds) const {
    return FromLocalSeconds(LocalSeconds() + seconds);
}

std::int64_t LocalDateTime::DaysSinceEpoch() const {
    return DaysFromCivil(year_, static_cast<unsigned>(month_), static_cast<unsigned>(day_));
}

std::int64_t LocalDateTime::LocalSeconds() const {
    return DaysSinceEpoch() * 86400 + hour_ * 3600 + minute_ * 60 + second_;
}

LocalDateTime LocalDateTime::FromLocalSeconds(std::int64_t seconds) {
    // Rounds down, so `rest` stays in 0..86399 before 1970 too: -1 second gives day -1 and rest
    // 86399, which is 31 December 1969, 23:59:59.
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    std::int64_t rest = seconds - days * 86400;
    LocalDateTime result;
    CivilFromDays(days, result.year_, result.month_, result.day_);
    result.hour_ = static_cast<int>(rest / 3600);
    result.minute_ = static_cast<int>(rest / 60 % 60);
    result.second_ = static_cast<int>(rest % 60);
    return result;
}

std::chrono::system_clock::time_point LocalDateTime::ToTimePoint() const {
    std::tm local{};
    local.tm_year = year_ - 1900;
    local.tm_mon = month_ - 1;
    local.tm_mday = day_;
    local.tm_hour = hour_;
    local.tm_min = minute_;
    local.tm_sec = second_;
    // A negative value lets mktime find out whether DST applies; 0 would read a summer time as
    // standard time.
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local));
}

}  // namespace lumi::platform
