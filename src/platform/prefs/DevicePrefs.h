#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumi::platform {

// The device preference store: int, float and text values by key. A key never written reads as
// the given default; so does a key read with another type than it was written with (the
// value is kept, only that read falls back), as the host engine's preference store does.
//
// Writes report failure by returning false; the failure is also logged as an error line.
// Callers of the app's own code do not check (a failed write is not an app-level error).
class DevicePrefs {
public:
    enum class ValueType { Int, Float, String };

    // One stored key, for listing (`--dump-prefs`). `value` is the value's text form.
    struct Entry {
        std::string key;
        ValueType type;
        std::string value;
    };

    virtual ~DevicePrefs() = default;

    virtual int GetInt(std::string_view key, int defaultValue = 0) const = 0;
    virtual bool SetInt(std::string_view key, int value) = 0;

    virtual float GetFloat(std::string_view key, float defaultValue = 0.0f) const = 0;
    virtual bool SetFloat(std::string_view key, float value) = 0;

    virtual std::string GetString(std::string_view key, std::string_view defaultValue = {}) const = 0;
    virtual bool SetString(std::string_view key, std::string_view value) = 0;

    // Several text values written together: either all of them are stored or none is. A
    // store without transactions writes them in turn (it has no crash to survive).
    using StringWrite = std::pair<std::string, std::string>;
    virtual bool SetStrings(const std::vector<StringWrite>& values);

    virtual bool HasKey(std::string_view key) const = 0;
    virtual bool DeleteKey(std::string_view key) = 0;

    // Every key, sorted by key.
    virtual std::vector<Entry> Keys() const = 0;

    // Flushes pending writes; a no-op for a store whose every write is already durable.
    virtual void Save() = 0;

    // "int", "float" or "string".
    static std::string_view TypeName(ValueType type);

    // "corrupt-YYYYmmdd-HHMMSS" in local time: the suffix a damaged file or value gets when it
    // is kept aside instead of being overwritten.
    static std::string CorruptSuffix();
};

}  // namespace lumi::platform
