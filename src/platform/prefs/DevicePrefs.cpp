/*
 * Supplies what preference stores share whatever their backend: type names, a time-stamped suffix
 * and a plain batch write.
 */
#include "platform/prefs/DevicePrefs.h"

#include <ctime>

namespace lumi::platform {

std::string_view DevicePrefs::TypeName(ValueType type) {
    switch (type) {
        case ValueType::Int:
            return "int";
        case ValueType::Float:
            return "float";
        case ValueType::String:
            return "string";
    }
    // Reached only by a value outside the enumerators.
    return "string";
}

}  // namespace lumi::platform

namespace lumi::platform {

std::string DevicePrefs::CorruptSuffix() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The text takes 23 characters plus the NUL.
    char text[32];
    std::strftime(text, sizeof text, "corrupt-%Y%m%d-%H%M%S", &local);
    return text;
}

}  // namespace lumi::platform

namespace lumi::platform {

bool DevicePrefs::SetStrings(const std::vector<StringWrite>& values) {
    bool all = true;
    // SetString stands left of `&&`, so one failed write doesn't skip the keys after it.
    for (const auto& [key, value] : values) all = SetString(key, value) && all;
    return all;
}

}  // namespace lumi::platform
