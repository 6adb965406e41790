#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace lumi::server {

// The wall clock of a place: the server's own time zone, or one a user named ("Europe/Paris",
// "Paris", "new york", "UTC"), read from the system's tz database.
class LocalClock {
public:
    struct Reading {
        int year = 1970, month = 1, day = 1;  // month 1 to 12
        int weekday = 4;                      // 0 = Sunday
        int hour = 0, minute = 0;
    };

    // zone empty: the server's local time. nullopt when the zone is not one the database has.
    static std::optional<Reading> Read(std::chrono::system_clock::time_point when, const std::string& zone);
    // The database's name for a zone or a city, e.g. "new york" -> "America/New_York"; nullopt if unknown.
    static std::optional<std::string> ZoneName(const std::string& zoneOrCity);
};

}  // namespace lumi::server
