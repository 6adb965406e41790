#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace lumi::platform {

// The one source of "now" for the app: system time plus an offset the user may set
// (`/clock`, `--clock-offset`), so a day can be skipped to without touching the machine's
// clock. The offset is kept per run, on the current engine; with no engine it is zero.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint Now();
    static std::chrono::seconds Offset();
    // Has no effect without an engine.
    static void SetOffset(std::chrono::seconds offset);

    // "25h", "-1d", "1d2h30m", "90s", "0": a sign, then one or more number+unit parts
    // (d, h, m, s), each unit at most once and in that order. nullopt for anything else.
    static std::optional<std::chrono::seconds> ParseOffset(std::string_view text);
    // The inverse form, e.g. "1d2h30m", "-25h" is "-1d1h", zero is "0".
    static std::string FormatOffset(std::chrono::seconds offset);

    // Unix seconds of a time point (UTC), as stored beside the local texts.
    static long long UnixSeconds(TimePoint when);
    static TimePoint FromUnixSeconds(long long seconds);

private:
    std::chrono::seconds offset_{0};
};

}  // namespace lumi::platform
