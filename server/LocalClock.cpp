/*
 * Works out the wall-clock time of a place without touching the process's own time zone setting. A
 * typed zone or city is normalised and looked up in an index built once from the tz database
 * directory; the name found there leads to its TZif file, which gives the offset from UTC. The
 * moment is shifted by that offset and split as if it were UTC. An empty zone skips all this and
 * uses the system's local time.
 */
#include "LocalClock.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "InputText.h"

namespace lumi::server {
namespace {

const std::filesystem::path kZoneRoot = "/usr/share/zoneinfo";

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Lower-case zone names and last parts ("paris") to zone names, listed once.
const std::map<std::string, std::string>& ZoneIndex() {
    static std::once_flag once;
    static std::map<std::string, std::string> index;
    // Later calls read the map without a lock, which holds only because nothing changes it after
    // this block.
    std::call_once(once, [] {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(kZoneRoot, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            const std::string name = it->path().lexically_relative(kZoneRoot).generic_string();
            // The posix and right trees repeat the zones under other prefixes, and names with a
            // dot, such as zone.tab, are tables.
            if (name.starts_with("posix") || name.starts_with("right") || name.find('.') != std::string::npos) continue;
            // "America/New_York" is filed as "america/new_york" and "new_york". emplace keeps the
            // first entry, so a last part shared by two zones belongs to whichever was listed
            // first.
            index.emplace(Lower(name), name);
            index.emplace(Lower(it->path().filename().string()), name);
        }
    });
    return index;
}

std::int64_t BigEndian(const unsigned char* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
    // Narrowing to 32 bits first restores the sign: FF FF F1 F0 is -3600, not 4294963696.
    if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    return static_cast<std::int64_t>(value);
}

// The offset from UTC at a moment, from a TZif file's first (32-bit) block.
std::optional<long> UtcOffset(const std::string& zone, std::int64_t when) {
    // zone is a name out of ZoneIndex and so relative; an absolute path here would replace the
    // root.
    std::ifstream in(kZoneRoot / zone, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 44 || std::string(data.begin(), data.begin() + 4) != "TZif") return std::nullopt;
    // The header's six counts start at byte 20; numbers 3 and 4 are the transitions and the local
    // time types.
    const auto count = [&](int i) { return static_cast<std::size_t>(BigEndian(&data[20 + 4 * i], 4)); };
    const std::size_t timeCount = count(3), typeCount = count(4);
    // Transition times take 4 bytes each, their type indices 1, the type records 6. With 2
    // transitions the indices start at 52 and the types at 54.
    const std::size_t times = 44, indices = times + 4 * timeCount, types = indices + timeCount;
    if (typeCount == 0 || types + 6 * typeCount > data.size()) return std::nullopt;
    std::size_t type = 0;
    // Transitions are in ascending order, so the last one not after when decides; before the
    // first, type 0 applies.
    for (std::size_t i = 0; i < timeCount && BigEndian(&data[times + 4 * i], 4) <= when; ++i) type = data[indices + i];
    if (type >= typeCount) return std::nullopt;
    return static_cast<long>(BigEndian(&data[types + 6 * type], 4));
}

}  // namespace

std::optional<std::string> LocalClock::ZoneName(const std::string& zoneOrCity) {
    const std::string lower = Lower(InputText::Trim(zoneOrCity));
    if (lower.empty() || lower.size() > 64 || lower.find("..") != std::string::npos) return std::nullopt;
    // "new york" is New_York; "europe paris" (the words of "Europe/Paris") is Europe/Paris.
    std::string city = lower, area = lower;
    std::replace(city.begin(), city.end(), ' ', '_');
    // Only the first blank becomes a slash: "america new york" turns into "america/new_york".
    if (const std::size_t blank = area.find(' '); blank != std::string::npos) area[blank] = '/';
    std::replace(area.begin(), area.end(), ' ', '_');
    const auto& index = ZoneIndex();
    for (const std::string& key : {city, area})
        if (const auto it = index.find(key); it != index.end()) return it->second;
    return std::nullopt;
}

std::optional<LocalClock::Reading> LocalClock::Read(std::chrono::system_clock::time_point when,
                                                    const std::string& zone) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm parts{};
    if (zone.empty()) {
        if (!localtime_r(&seconds, &parts)) return std::nullopt;
    } else {
        const auto name = ZoneName(zone);
        if (!name) return std::nullopt;
        const auto offset = UtcOffset(*name, seconds);
        if (!offset) return std::nullopt;
        // An offset of 3600 makes 12:00 UTC read as 13:00, and gmtime_r carries any change of day,
        // month and weekday along.
        const std::time_t shifted = seconds + *offset;
        if (!gmtime_r(&shifted, &parts)) return std::nullopt;
    }
    return Reading{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_wday, parts.tm_hour, parts.tm_min};
}

}  // namespace lumi::server
