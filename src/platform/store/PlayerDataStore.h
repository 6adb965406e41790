#pragma once

#include "platform/prefs/DevicePrefs.h"

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumi::platform {

// The local player database: one JSON document with the sections "Currency" (balance per
// currency id), "Content" (owned amount per store item id), "Selected" (selected item ids by
// category) and "Player" (free data by key), kept as text under DevicePrefs "data".
//
// Every mutating call persists the whole document before it returns, in this order:
// serialise, write "data", flush the prefs, hand the same text to `cloudMirror`, then raise
// data-changed with the key. Main thread only.
//
// Reads convert a value through its text form, as the store has always kept values as text:
// an absent key or a value that does not convert reads as "", 0, 0.0 or false. Numbers read
// as text give their shortest decimal form; bools give "true"/"false". An int read accepts
// only a whole number in int range; a bool read only "true"/"false" (any case).
class PlayerDataStore {
public:
    static constexpr std::string_view kDataKey = "data";
    static constexpr std::string_view kCurrency = "Currency";
    static constexpr std::string_view kContent = "Content";
    static constexpr std::string_view kSelected = "Selected";
    static constexpr std::string_view kPlayer = "Player";

    // Loads "data". A text that is not a JSON object with the four sections as objects is kept
    // aside under "data.corrupt-YYYYmmdd-HHMMSS" (one error line names it) and a fresh
    // document starts; if it cannot be kept aside, "data" is left untouched.
    explicit PlayerDataStore(DevicePrefs& prefs);
    ~PlayerDataStore();

    PlayerDataStore(const PlayerDataStore&) = delete;
    PlayerDataStore& operator=(const PlayerDataStore&) = delete;

    // "Player" section.
    std::string GetPlayerDataString(std::string_view key) const;
    int GetPlayerDataInt(std::string_view key) const;
    float GetPlayerDataFloat(std::string_view key) const;
    double GetPlayerDataDouble(std::string_view key) const;
    bool GetPlayerDataBool(std::string_view key) const;
    // An object value, or an object written as JSON text; an empty object otherwise.
    nlohmann::json GetPlayerDataObject(std::string_view key) const;

    void SetPlayerData(std::string_view key, std::string_view value);
    void SetPlayerData(std::string_view key, const char* value) { SetPlayerData(key, std::string_view(value)); }
    void SetPlayerData(std::string_view key, int value);
    void SetPlayerData(std::string_view key, float value);
    void SetPlayerData(std::string_view key, double value);
    void SetPlayerData(std::string_view key, bool value);
    // The integer value plus `delta` (saturating at the int range); returns the new value.
    int IncreasePlayerData(std::string_view key, int delta);

    // "Currency" section. Funds are never negative: an increase clamps the new total at 0.
    int GetFunds(std::string_view currency) const;
    // Returns the new balance.
    int IncreaseFunds(std::string_view currency, int delta);

    // "Content" section. `amount` must not be negative (std::invalid_argument).
    int GetPurchase(std::string_view itemId) const;
    void SetPurchase(std::string_view itemId, int amount);
    // Ids owned (amount above 0), sorted; upgrades (see `isUpgrade`) only when asked for.
    std::vector<std::string> GetAllPurchased(bool includeUpgrades) const;

    // "Selected" section. An id's category is the kind of "elf.item." + kind + "." + name ids,
    // otherwise the id up to its last '.' (the whole id when it has none). `single` clears the
    // other selections of the category first.
    bool GetSelected(std::string_view itemId) const;
    void SetSelected(std::string_view itemId, bool single);
    void SetDeselected(std::string_view itemId);
    static std::string CategoryOf(std::string_view itemId);

    // Persists the document now and raises data-changed with `key` (which may be empty).
    void Save(std::string_view key = {});
    // Several changes saved as one: `change` runs with saving held back, then the document and
    // `alongside` (further prefs texts, such as the record of a store transaction) are written
    // in one atomic prefs write, and data-changed is raised for each changed key. When `change`
    // throws or the write fails, the document is put back as it was (nothing is stored, nothing
    // raised); a throw is passed on, a failed write returns false.
    bool Commit(const std::function<void()>& change, const std::vector<DevicePrefs::StringWrite>& alongside = {});
    // First launch after the cloud load. When this installation had no document of its own
    // (none stored, or a damaged one kept aside), a valid cloud text becomes the document and
    // is persisted; otherwise the local document stays as it is. Returns whether it was taken.
    bool CloudRestore(std::string_view cloudText);

    // Memory only: changes stay in memory (no prefs write, no cloud mirror); data-changed is
    // still raised so displays follow.
    void SetMemoryOnly(bool memoryOnly) { memoryOnly_ = memoryOnly; }
    bool IsMemoryOnly() const { return memoryOnly_; }

    int SubscribeDataChanged(std::function<void(const std::string& key)> listener);
    void Unsubscribe(int token);

    // The whole document, for listing (`--dump-prefs`).
    const nlohmann::json& Document() const { return *document_; }

    // Receives the persisted text after each save (the cloud-save component copies it and
    // starts a cloud save). Unset: nothing is mirrored.
    std::function<void(const std::string& text)> cloudMirror;
    // Tells store-item upgrades from base items for GetAllPurchased. Unset: no upgrades.
    std::function<bool(std::string_view itemId)> isUpgrade;

private:
    static nlohmann::json FreshDocument();
    // A JSON object whose sections (those present) are objects, with the missing ones added.
    static std::optional<nlohmann::json> ParseDocument(std::string_view text);
    void Load();
    const nlohmann::json* Find(std::string_view section, std::string_view key) const;
    nlohmann::json& Section(std::string_view section);
    void Persist(std::string_view key);

    DevicePrefs& prefs_;
    // Held by pointer so that this header needs only json_fwd.hpp.
    std::unique_ptr<nlohmann::json> document_;
    bool memoryOnly_ = false;
    bool holding_ = false;                  // inside Commit: saves wait for its one write
    std::vector<std::string> heldKeys_;
    bool startedFresh_ = false;  // no document of its own when opened
    int nextToken_ = 1;
    std::vector<std::pair<int, std::function<void(const std::string&)>>> listeners_;
};

}  // namespace lumi::platform
