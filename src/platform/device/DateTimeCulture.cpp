/*
 * Maps a locale name, given or read from the environment, to one of two fixed culture records.
 */
#include "platform/device/DateTimeCulture.h"

#include <cstdlib>

namespace lumi::platform {

DateTimeCulture::DateTimeCulture(std::string name, std::string pattern, std::string shortTime)
    : name_(std::move(name)), pattern_(std::move(pattern)), shortTime_(std::move(shortTime)) {}

DateTimeCulture DateTimeCulture::EnUS() { return DateTimeCulture("en-US", "M/d/yyyy h:mm:ss tt", "h:mm tt"); }

DateTimeCulture DateTimeCulture::EnGB() { return DateTimeCulture("en-GB", "dd/MM/yyyy HH:mm:ss", "HH:mm"); }

// LocalDateTime::ParseStored tries the cultures in this order.
std::vector<DateTimeCulture> DateTimeCulture::Known() { return {EnUS(), EnGB()}; }

DateTimeCulture DateTimeCulture::FromLocaleName(std::string_view localeName) {
    // "en_GB.UTF-8" is cut to "en_GB"; with neither mark present the npos length keeps the whole
    // name.
    std::string_view base = localeName.substr(0, localeName.find_first_of(".@"));
    if (base == "en_GB" || base == "en_IE") {
        return EnGB();
    }
    return EnUS();
}

DateTimeCulture DateTimeCulture::FromEnvironment() {
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        // A variable set to an empty string counts as unset, and the next one is asked.
        if (value && *value) {
            return FromLocaleName(value);
        }
    }
    return EnUS();
}

}  // namespace lumi::platform
