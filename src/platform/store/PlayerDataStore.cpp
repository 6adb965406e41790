/*
 * Keeps the player document as one JSON object in memory and answers reads straight from it.
 * Setters check their input, change a section in place and end in Persist, which writes the text,
 * mirrors it and tells the listeners. Inside Commit, Persist only notes the key, and one combined
 * write follows once the change has run. Load fills the document at construction and records in
 * startedFresh_ whether CloudRestore may later replace it.
 */
#include "platform/store/PlayerDataStore.h"

#include "engine/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <system_error>

namespace lumi::platform {

namespace {

using engine::Log;
using nlohmann::json;

// FreshDocument creates these sections and ParseDocument checks them, so a section added here is
// also filled into older documents when they load.
constexpr std::string_view kSections[] = {PlayerDataStore::kCurrency, PlayerDataStore::kContent,
                                          PlayerDataStore::kSelected, PlayerDataStore::kPlayer};

// Without a precision, to_chars gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 gives "0.1", and 5.0 gives "5", which an int read accepts.
std::string NumberText(double value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, ec == std::errc() ? end : text);
}

// The text form every typed read starts from.
std::string TextOf(const json& value) {
    switch (value.type()) {
        case json::value_t::string:
            return value.get<std::string>();
        case json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case json::value_t::number_float:
            return NumberText(value.get<double>());
        case json::value_t::boolean:
            return value.get<bool>() ? "true" : "false";
        // A stored null gives empty text, so the typed reads treat it like an absent key.
        case json::value_t::null:
        case json::value_t::discarded:
            return {};
        // Objects and arrays come back as compact JSON text.
        default:
            return value.dump();
    }
}

// Converts only when from_chars uses up the whole text: "42" gives 42, while "42 ", "2.5" and
// "3000000000" give 0. An absent key gives 0 too, so the result alone does not tell these cases
// apart.
int IntOf(const json* value) {
    if (!value) {
        return 0;
    }
    std::string text = TextOf(*value);
    std::string_view digits = text;
    // from_chars takes a leading minus but no plus, so "+7" is parsed as "7". A lone "+" is left
    // in place and fails to parse.
    if (digits.size() > 1 && digits.front() == '+') {
        digits.remove_prefix(1);
    }
    int result = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    return ec == std::errc() && end == digits.data() + digits.size() && !digits.empty() ? result : 0;
}

// Works like IntOf but without dropping a plus sign. from_chars also accepts "inf" and "nan",
// which is why the result must pass the finite check before it is returned.
double DoubleOf(const json* value) {
    if (!value) {
        return 0.0;
    }
    std::string text = TextOf(*value);
    double result = 0.0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), result);
    bool whole = ec == std::errc() && end == text.data() + text.size() && !text.empty();
    return whole && std::isfinite(result) ? result : 0.0;
}

// Callers add in 64 bits, so the sum cannot overflow before it is clamped: 2147483647 + 1 arrives
// as 2147483648 and leaves as 2147483647. `low` is the int minimum for player data and 0 for
// funds.
int Saturate(std::int64_t value, std::int64_t low) {
    return static_cast<int>(std::clamp<std::int64_t>(value, low, std::numeric_limits<int>::max()));
}

// The document is serialised on every save; a text that cannot be serialised would make
// every later save fail, so it is refused at the door.
void RequireUtf8(std::string_view text, std::string_view what) {
    // dump() is strict by default and throws type_error on invalid UTF-8, so a trial dump of this
    // text alone does the checking.
    try {
        (void)json(std::string(text)).dump();
    } catch (const json::type_error&) {
        throw std::invalid_argument(std::string(what) + " is not valid UTF-8 text");
    }
}

}  // namespace

// The fresh document is in place before Load runs; Load replaces it only when the stored text
// parses.
PlayerDataStore::PlayerDataStore(DevicePrefs& prefs)
    : prefs_(prefs), document_(std::make_unique<json>(FreshDocument())) {
    Load();
}

// Defined here because destroying the unique_ptr needs the complete json type, and the header has
// only its forward declaration.
PlayerDataStore::~PlayerDataStore() = default;

json PlayerDataStore::FreshDocument() {
    json document = json::object();
    for (std::string_view section : kSections) {
        document[std::string(section)] = json::object();
    }
    return document;
}

// Parses without exceptions: malformed text yields a discarded value, which is not an object and
// so gives nullopt. A missing section is added empty, but one of another type rejects the whole
// document.
std::optional<json> PlayerDataStore::ParseDocument(std::string_view text) {
    json parsed = json::parse(text, nullptr, false);
    if (!parsed.is_object()) return std::nullopt;
    for (std::string_view section : kSections) {
        if (!parsed.contains(section)) {
            parsed[std::string(section)] = json::object();
        } else if (!parsed[std::string(section)].is_object()) {
            return std::nullopt;
        }
    }
    return parsed;
}

void PlayerDataStore::Load() {
    std::string text = prefs_.GetString(kDataKey, "");
    if (text.empty()) {
        // The constructor's fresh document stays, and nothing is written until the first save.
        startedFresh_ = true;
        return;
    }
    if (auto parsed = ParseDocument(text)) {
        *document_ = std::move(*parsed);
        return;
    }

    std::string asideBase = std::string(kDataKey) + "." + DevicePrefs::CorruptSuffix();
    std::string asideKey = asideBase;
    // The suffix is only as fine as one second, so a name already taken gets a counter: base, then
    // base-2, base-3.
    for (int n = 2; prefs_.HasKey(asideKey); ++n) {
        asideKey = asideBase + "-" + std::to_string(n);
    }
    // The copy must be stored before "data" is overwritten below, or a failure in between could
    // lose the damaged text.
    if (!prefs_.SetString(asideKey, text)) {
        // Without a copy the bad text must stay where it is: keep this run in memory.
        memoryOnly_ = true;
        Log::Error(
            "Player data under \"data\" is not a valid document and could not be kept aside; "
            "left it untouched and started a fresh document in memory only");
        return;
    }
    Log::Error("Player data under \"data\" is not a valid document; kept it aside under \"" + asideKey +
               "\" and started a fresh document");
    // Set only once the old text is kept aside; after the memory-only return above it stays false,
    // so CloudRestore declines.
    startedFresh_ = true;
    // Written directly rather than through Persist, as no mirror or listener can be attached
    // during construction.
    prefs_.SetString(kDataKey, document_->dump());
    prefs_.Save();
}

// The pointer leads into document_, so use it before the next change to the document. Null means
// the section or key is absent; a stored null value still gives a pointer.
const json* PlayerDataStore::Find(std::string_view section, std::string_view key) const {
    auto sectionIt = document_->find(section);
    if (sectionIt == document_->end() || !sectionIt->is_object()) {
        return nullptr;
    }
    auto found = sectionIt->find(key);
    return found == sectionIt->end() ? nullptr : &*found;
}

json& PlayerDataStore::Section(std::string_view section) { return (*document_)[std::string(section)]; }

std::string PlayerDataStore::GetPlayerDataString(std::string_view key) const {
    const json* value = Find(kPlayer, key);
    return value ? TextOf(*value) : std::string();
}

int PlayerDataStore::GetPlayerDataInt(std::string_view key) const { return IntOf(Find(kPlayer, key)); }

// Reads as double and then narrows. A value outside float range, such as 1e39, gives 0, because
// casting it would be undefined behaviour.
float PlayerDataStore::GetPlayerDataFloat(std::string_view key) const {
    double value = DoubleOf(Find(kPlayer, key));
    return std::abs(value) <= std::numeric_limits<float>::max() ? static_cast<float>(value) : 0.0f;
}

double PlayerDataStore::GetPlayerDataDouble(std::string_view key) const { return DoubleOf(Find(kPlayer, key)); }

bool PlayerDataStore::GetPlayerDataBool(std::string_view key) const {
    const json* value = Find(kPlayer, key);
    if (!value) {
        return false;
    }
    std::string text = TextOf(*value);
    // The characters go in as unsigned char because tolower is undefined for the negative values a
    // signed char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text == "true";
}

json PlayerDataStore::GetPlayerDataObject(std::string_view key) const {
    const json* value = Find(kPlayer, key);
    if (!value) {
        return json::object();
    }
    if (value->is_object()) {
        return *value;
    }
    if (value->is_string()) {
        json parsed = json::parse(value->get<std::string>(), nullptr, false);
        if (parsed.is_object()) {
            return parsed;
        }
    }
    return json::object();
}

// Both checks come before the document is touched, so refused input leaves it unchanged.
void PlayerDataStore::SetPlayerData(std::string_view key, std::string_view value) {
    RequireUtf8(key, "Player data key");
    RequireUtf8(value, "Player data value");
    Section(kPlayer)[std::string(key)] = std::string(value);
    Persist(key);
}

void PlayerDataStore::SetPlayerData(std::string_view key, int value) {
    RequireUtf8(key, "Player data key");
    Section(kPlayer)[std::string(key)] = value;
    Persist(key);
}

void PlayerDataStore::SetPlayerData(std::string_view key, float value) {
    // JSON has no infinity or NaN: dump() would write null, and the value would read back as 0
    // after a restart.
    if (!std::isfinite(value)) {
        throw std::invalid_argument("Player data value for '" + std::string(key) + "' is not a finite number");
    }
    // Kept as the double with the float's shortest decimal form, so the document shows 0.1
    // rather than 0.100000001490116.
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    double widened = value;
    std::from_chars(text, end, widened);
    SetPlayerData(key, widened);
}

void PlayerDataStore::SetPlayerData(std::string_view key, double value) {
    RequireUtf8(key, "Player data key");
    if (!std::isfinite(value)) {
        throw std::invalid_argument("Player data value for '" + std::string(key) + "' is not a finite number");
    }
    Section(kPlayer)[std::string(key)] = value;
    Persist(key);
}

void PlayerDataStore::SetPlayerData(std::string_view key, bool value) {
    RequireUtf8(key, "Player data key");
    Section(kPlayer)[std::string(key)] = value;
    Persist(key);
}

// A current value that does not read as an int counts as 0, so increasing "abc" by 5 replaces it
// with the number 5.
int PlayerDataStore::IncreasePlayerData(std::string_view key, int delta) {
    int value = Saturate(static_cast<std::int64_t>(GetPlayerDataInt(key)) + delta, std::numeric_limits<int>::min());
    SetPlayerData(key, value);
    return value;
}

int PlayerDataStore::GetFunds(std::string_view currency) const { return IntOf(Find(kCurrency, currency)); }

// A spend is a negative delta. A balance of 30 with -50 stores and returns 0, so whether the funds
// cover a price has to be checked with GetFunds beforehand.
int PlayerDataStore::IncreaseFunds(std::string_view currency, int delta) {
    RequireUtf8(currency, "Currency id");
    int value = Saturate(static_cast<std::int64_t>(GetFunds(currency)) + delta, 0);
    Section(kCurrency)[std::string(currency)] = value;
    Persist(currency);
    return value;
}

int PlayerDataStore::GetPurchase(std::string_view itemId) const { return IntOf(Find(kContent, itemId)); }

void PlayerDataStore::SetPurchase(std::string_view itemId, int amount) {
    RequireUtf8(itemId, "Item id");
    if (amount < 0) {
        throw std::invalid_argument("Purchase amount for '" + std::string(itemId) + "' is negative");
    }
    Section(kContent)[std::string(itemId)] = amount;
    Persist(itemId);
}

std::vector<std::string> PlayerDataStore::GetAllPurchased(bool includeUpgrades) const {
    std::vector<std::string> ids;
    // The ids come out sorted because the default json object keeps its keys in a std::map.
    for (const auto& [id, amount] : document_->at(std::string(kContent)).items()) {
        if (IntOf(&amount) > 0 && (includeUpgrades || !isUpgrade || !isUpgrade(id))) {
            ids.push_back(id);
        }
    }
    return ids;
}

// "elf.item.hat.red" gives "hat". "elf.item.hat" has no dot after the kind, so it falls through to
// the last-dot rule and gives "elf.item"; "sword" gives "sword".
std::string PlayerDataStore::CategoryOf(std::string_view itemId) {
    constexpr std::string_view prefix = "elf.item.";
    if (itemId.substr(0, prefix.size()) == prefix) {
        std::string_view rest = itemId.substr(prefix.size());
        std::size_t dot = rest.find('.');
        if (dot != std::string_view::npos && dot > 0) {
            return std::string(rest.substr(0, dot));
        }
    }
    std::size_t lastDot = itemId.rfind('.');
    return std::string(lastDot == std::string_view::npos ? itemId : itemId.substr(0, lastDot));
}

bool PlayerDataStore::GetSelected(std::string_view itemId) const {
    const json* group = Find(kSelected, CategoryOf(itemId));
    if (!group || !group->is_array()) {
        return false;
    }
    return std::any_of(group->begin(), group->end(),
                       [&](const json& id) { return id.is_string() && id.get<std::string>() == itemId; });
}

void PlayerDataStore::SetSelected(std::string_view itemId, bool single) {
    RequireUtf8(itemId, "Item id");
    // The subscript creates a missing category as null, which the check below turns into an array.
    json& group = Section(kSelected)[CategoryOf(itemId)];
    if (single || !group.is_array()) {
        group = json::array();
    }
    // Selecting an id again adds no duplicate, but the call still saves and notifies.
    if (std::find(group.begin(), group.end(), json(std::string(itemId))) == group.end()) {
        group.push_back(std::string(itemId));
    }
    Persist(itemId);
}

void PlayerDataStore::SetDeselected(std::string_view itemId) {
    RequireUtf8(itemId, "Item id");
    json& selected = Section(kSelected);
    std::string category = CategoryOf(itemId);
    auto group = selected.find(category);
    if (group != selected.end() && group->is_array()) {
        json kept = json::array();
        for (const json& id : *group) {
            if (!(id.is_string() && id.get<std::string>() == itemId)) {
                kept.push_back(id);
            }
        }
        // An emptied category is removed instead of staying behind as an empty array; GetSelected
        // answers false either way.
        if (kept.empty()) {
            selected.erase(category);
        } else {
            *group = std::move(kept);
        }
    }
    Persist(itemId);
}

void PlayerDataStore::Save(std::string_view key) { Persist(key); }

// Takes a full copy of the document for the rollback, so the cost grows with its size. The mirror
// and the listeners run only after the write has succeeded. Nesting is refused before any state
// changes, since an inner call would clear the keys held for the outer one.
bool PlayerDataStore::Commit(const std::function<void()>& change, const std::vector<DevicePrefs::StringWrite>& alongside) {
    if (holding_) throw std::logic_error("PlayerDataStore::Commit does not nest");
    json before = *document_;
    holding_ = true;
    heldKeys_.clear();
    try {
        change();
    } catch (...) {
        holding_ = false;
        *document_ = std::move(before);
        throw;
    }
    // Lowered before the listeners run, so that a setter called from one of them saves at once
    // instead of noting its key for a write already done.
    holding_ = false;
    std::vector<std::string> keys = std::move(heldKeys_);
    heldKeys_.clear();
    if (!memoryOnly_) {
        std::string text = document_->dump();
        std::vector<DevicePrefs::StringWrite> writes;
        writes.reserve(alongside.size() + 1);
        writes.emplace_back(std::string(kDataKey), text);
        writes.insert(writes.end(), alongside.begin(), alongside.end());
        if (!prefs_.SetStrings(writes)) {
            *document_ = std::move(before);
            return false;
        }
        if (cloudMirror) cloudMirror(text);
    }
    // Keys are told in the order of the changes, and a key changed twice is told twice.
    auto listeners = listeners_;
    for (const std::string& key : keys)
        for (const auto& [token, listener] : listeners) listener(key);
    return true;
}

// Taking the cloud copy clears startedFresh_, so it can happen only once per run. Local saves do
// not clear the flag: values set since a fresh start are replaced along with the document.
bool PlayerDataStore::CloudRestore(std::string_view cloudText) {
    if (!startedFresh_ || cloudText.empty()) return false;
    auto parsed = ParseDocument(cloudText);
    if (!parsed) {
        Log::Warning("The cloud copy of the player data is not a valid document; kept the local one");
        return false;
    }
    *document_ = std::move(*parsed);
    startedFresh_ = false;
    Log::Message("Restored the player data from the cloud copy");
    // The key is empty because the whole document changed, not one entry.
    Persist({});
    return true;
}

// Tokens count up from 1 and are not reused, so a stale one given to Unsubscribe removes nothing.
int PlayerDataStore::SubscribeDataChanged(std::function<void(const std::string& key)> listener) {
    int token = nextToken_++;
    listeners_.emplace_back(token, std::move(listener));
    return token;
}

void PlayerDataStore::Unsubscribe(int token) {
    std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

void PlayerDataStore::Persist(std::string_view key) {
    // During Commit the change is already in the document; only its key is kept, for the
    // notifications that follow the single write.
    if (holding_) {
        heldKeys_.emplace_back(key);
        return;
    }
    if (!memoryOnly_) {
        std::string text = document_->dump();
        prefs_.SetString(kDataKey, text);
        prefs_.Save();
        if (cloudMirror) {
            cloudMirror(text);
        }
    }
    // A listener may subscribe or unsubscribe while being told.
    auto listeners = listeners_;
    // An own copy keeps the key valid even if a listener changes the text that the view points to.
    std::string changed(key);
    // Because the list is a copy, a listener removed during this round is still called in it, and
    // one added waits for the next change.
    for (const auto& [token, listener] : listeners) {
        listener(changed);
    }
}

}  // namespace lumi::platform
