/*
 * Supplies the system time shifted by an offset held in the current engine's run state, and
 * converts offsets to and from text such as 1d2h. Now looks the offset up on each call, so
 * SetOffset takes effect at once; without a current engine the offset is zero and setting one does
 * nothing. Text from FormatOffset parses back to the same value within ParseOffset's limit.
 */
#include "platform/device/Clock.h"

#include "engine/Engine.h"

#include <charconv>
#include <limits>
#include <string>

namespace lumi::platform {

Clock::TimePoint Clock::Now() {
    return std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::system_clock::now() +
                                                                           Offset());
}

std::chrono::seconds Clock::Offset() {
    if (!engine::Engine::HasCurrent()) return std::chrono::seconds(0);
    return engine::Engine::Current().RunState<Clock>().offset_;
}

void Clock::SetOffset(std::chrono::seconds offset) {
    if (!engine::Engine::HasCurrent()) return;
    engine::Engine::Current().RunState<Clock>().offset_ = offset;
}

std::optional<std::chrono::seconds> Clock::ParseOffset(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only a bare 0, signed or not, may go without a unit.
    if (text == "0") return std::chrono::seconds(0);
    constexpr std::string_view units = "dhms";
    constexpr long long unitSeconds[] = {86400, 3600, 60, 1};
    // Ten thousand years is far beyond any use and keeps the sum far from overflow.
    constexpr long long limit = 10000LL * 366 * 86400;
    long long total = 0;
    std::size_t nextUnit = 0;
    bool any = false;
    // Each pass takes one number and its unit: 1d2h adds 86400 and 7200 to give 93600. A leading
    // minus applies to the whole sum, so -1h30m is -5400.
    while (!text.empty()) {
        long long number = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
        // from_chars accepts a minus sign itself, so the last test refuses text such as 1h-5m.
        if (ec != std::errc() || end == text.data() || number < 0) return std::nullopt;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (text.empty()) return std::nullopt;
        std::size_t unit = units.find(text.front());
        // Units must go strictly from large to small: 1h30m passes, 30m1h and 1h2h do not.
        if (unit == std::string_view::npos || unit < nextUnit) return std::nullopt;
        text.remove_prefix(1);
        // Dividing the limit first keeps the product below from overflowing.
        if (number > limit / unitSeconds[unit]) return std::nullopt;
        total += number * unitSeconds[unit];
        if (total > limit) return std::nullopt;
        nextUnit = unit + 1;
        any = true;
    }
    if (!any) return std::nullopt;
    return std::chrono::seconds(negative ? -total : total);
}

std::string Clock::FormatOffset(std::chrono::seconds offset) {
    long long total = offset.count();
    if (total == 0) return "0";
    std::string text = total < 0 ? "-" : "";
    // Unsigned negation also covers the smallest long long, whose magnitude does not fit the
    // signed type.
    unsigned long long left = total < 0 ? 0ULL - static_cast<unsigned long long>(total) : static_cast<unsigned long long>(total);
    constexpr char units[] = {'d', 'h', 'm', 's'};
    constexpr unsigned long long unitSeconds[] = {86400, 3600, 60, 1};
    for (int i = 0; i < 4; ++i) {
        // Units that would be zero are skipped, so 3605 becomes 1h5s.
        if (left >= unitSeconds[i]) {
            text += std::to_string(left / unitSeconds[i]) + units[i];
            left %= unitSeconds[i];
        }
    }
    return text;
}

long long Clock::UnixSeconds(TimePoint when) {
    // The cast truncates toward zero, so 1.5 s before the epoch gives -1.
    return std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
}

Clock::TimePoint Clock::FromUnixSeconds(long long seconds) { return TimePoint(std::chrono::seconds(seconds)); }

}  // namespace lumi::platform
