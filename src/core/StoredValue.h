#pragma once

#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

#include <cmath>
#include <functional>
#include <string>
#include <type_traits>

namespace lumi {

// A typed view of one "Player" key of the player data store.
template <typename T>
class StoredValue {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, double>,
                  "StoredValue holds an int, a float or a double");

public:
    StoredValue(std::string key, T defaultValue) : key_(std::move(key)), defaultValue_(defaultValue) {}

    std::function<void(T)> onValueChanged;

    // Absent reads as 0: the default is recorded, not consulted.
    T GetValue() const {
        auto& store = Store();
        if constexpr (std::is_same_v<T, int>)
            return store.GetPlayerDataInt(key_);
        else if constexpr (std::is_same_v<T, float>)
            return store.GetPlayerDataFloat(key_);
        else
            return store.GetPlayerDataDouble(key_);
    }
    void SetValue(T value) { Store().SetPlayerData(key_, value); }
    // Adds the delta converted to a whole number.
    void ChangeValue(T delta) {
        T value = GetValue() + static_cast<T>(static_cast<long long>(delta));
        SetValue(value);
        if (onValueChanged) onValueChanged(value);
    }

    const std::string& key() const { return key_; }
    T defaultValue() const { return defaultValue_; }

private:
    static platform::PlayerDataStore& Store() { return *platform::Services::Current().store; }
    std::string key_;
    T defaultValue_;
};

}  // namespace lumi
