#pragma once

#include "platform/prefs/DevicePrefs.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lumi::platform {

// DevicePrefs kept in memory, with the same typed-read rules as the real store. Tests can
// count writes and flushes, and make writes fail to see how callers cope.
class MemoryDevicePrefs final : public DevicePrefs {
public:
    int GetInt(std::string_view key, int defaultValue = 0) const override;
    bool SetInt(std::string_view key, int value) override;

    float GetFloat(std::string_view key, float defaultValue = 0.0f) const override;
    bool SetFloat(std::string_view key, float value) override;

    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const override;
    bool SetString(std::string_view key, std::string_view value) override;

    bool HasKey(std::string_view key) const override;
    bool DeleteKey(std::string_view key) override;
    std::vector<Entry> Keys() const override;
    void Save() override;

    // When set, every write (set or delete) fails and changes nothing.
    bool failWrites = false;
    int writeCount = 0;
    int saveCount = 0;

private:
    struct Value {
        ValueType type;
        int intValue = 0;
        float floatValue = 0.0f;
        std::string text;
    };
    const Value* Find(std::string_view key, ValueType type) const;
    bool Store(std::string_view key, Value value);

    std::map<std::string, Value, std::less<>> values_;
};

}  // namespace lumi::platform
