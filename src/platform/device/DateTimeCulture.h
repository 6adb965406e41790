#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lumi::platform {

// The device culture's general date-time pattern (short date, a blank, long time) in .NET
// pattern letters: M/MM month, d/dd day, yyyy year, h/hh 12-hour, H/HH 24-hour, mm minutes,
// ss seconds, tt the AM/PM designator.
//
// en-US "M/d/yyyy h:mm:ss tt" is the default; en-GB "dd/MM/yyyy HH:mm:ss" serves the locales
// en_GB and en_IE. Every other locale (C and POSIX included) gets en-US.
class DateTimeCulture {
public:
    static DateTimeCulture EnUS();
    static DateTimeCulture EnGB();
    // Every culture this build knows, the default first.
    static std::vector<DateTimeCulture> Known();

    // From a POSIX locale name such as "en_GB.UTF-8" or "en_US@euro".
    static DateTimeCulture FromLocaleName(std::string_view localeName);
    // From the first set and non-empty of LC_ALL, LC_TIME, LANG (the POSIX precedence).
    static DateTimeCulture FromEnvironment();

    const std::string& Name() const { return name_; }
    const std::string& Pattern() const { return pattern_; }
    // The short time pattern: "h:mm tt" (en-US) or "HH:mm" (en-GB).
    const std::string& ShortTimePattern() const { return shortTime_; }
    std::string_view AmDesignator() const { return "AM"; }
    std::string_view PmDesignator() const { return "PM"; }

private:
    DateTimeCulture(std::string name, std::string pattern, std::string shortTime);

    std::string name_;
    std::string pattern_;
    std::string shortTime_;
};

}  // namespace lumi::platform
