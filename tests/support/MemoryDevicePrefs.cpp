/*
 * Holds preferences in a sorted map from key to a value tagged with its type. The typed getters go
 * through Find and the setters through Store, so the type check and the failure switch each sit in
 * one place. DeleteKey repeats the failure check itself.
 */
#include "support/MemoryDevicePrefs.h"

#include <charconv>

namespace lumi::platform {

// A key stored under another type counts as absent, so the getter falls back to its default. The
// pointer aims into values_ and lasts until that entry is overwritten or erased.
const MemoryDevicePrefs::Value* MemoryDevicePrefs::Find(std::string_view key, ValueType type) const {
    auto found = values_.find(key);
    return found != values_.end() && found->second.type == type ? &found->second : nullptr;
}

bool MemoryDevicePrefs::Store(std::string_view key, Value value) {
    if (failWrites) {
        return false;
    }
    // Counted after the failure check, so refused writes leave writeCount alone.
    ++writeCount;
    // Replaces the type too: after SetInt on a key that held a string, GetString returns its
    // default.
    values_.insert_or_assign(std::string(key), std::move(value));
    return true;
}

int MemoryDevicePrefs::GetInt(std::string_view key, int defaultValue) const {
    const Value* value = Find(key, ValueType::Int);
    return value ? value->intValue : defaultValue;
}

bool MemoryDevicePrefs::SetInt(std::string_view key, int value) {
    return Store(key, Value{ValueType::Int, value, 0.0f, {}});
}

float MemoryDevicePrefs::GetFloat(std::string_view key, float defaultValue) const {
    const Value* value = Find(key, ValueType::Float);
    return value ? value->floatValue : defaultValue;
}

bool MemoryDevicePrefs::SetFloat(std::string_view key, float value) {
    return Store(key, Value{ValueType::Float, 0, value, {}});
}

std::string MemoryDevicePrefs::GetString(std::string_view key, std::string_view defaultValue) const {
    const Value* value = Find(key, ValueType::String);
    return value ? value->text : std::string(defaultValue);
}

bool MemoryDevicePrefs::SetString(std::string_view key, std::string_view value) {
    return Store(key, Value{ValueType::String, 0, 0.0f, std::string(value)});
}

bool MemoryDevicePrefs::HasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

bool MemoryDevicePrefs::DeleteKey(std::string_view key) {
    if (failWrites) {
        return false;
    }
    // Deleting an absent key still counts as a write and succeeds.
    ++writeCount;
    auto found = values_.find(key);
    if (found != values_.end()) {
        values_.erase(found);
    }
    return true;
}

std::vector<DevicePrefs::Entry> MemoryDevicePrefs::Keys() const {
    std::vector<Entry> entries;
    for (const auto& [key, value] : values_) {
        Entry entry{key, value.type, {}};
        switch (value.type) {
            case ValueType::Int:
                entry.value = std::to_string(value.intValue);
                break;
            case ValueType::Float: {
                char text[32];
                // Gives the shortest text that reads back as the same float, such as 0.1 for 0.1f.
                // No terminator is written, so the end pointer bounds the copy.
                auto [end, ec] = std::to_chars(text, text + sizeof text, value.floatValue);
                entry.value.assign(text, end);
                break;
            }
            case ValueType::String:
                entry.value = value.text;
                break;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

void MemoryDevicePrefs::Save() { ++saveCount; }

}  // namespace lumi::platform
