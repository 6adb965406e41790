/*
 * Reads the stored queue of pushed puzzles, hands out the first playable entry and deletes entries
 * by id. Front walks the whole list, turning entries into levels through AsLevel and collecting
 * those worth keeping, then writes the list back if it shrank. The queue itself is not held in
 * memory between calls: both methods parse the stored text anew.
 */
#include "puzzle/PushedPuzzleQueue.h"

#include "engine/Log.h"
#include "platform/prefs/DevicePrefs.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace lumi {

namespace {

// The push client checked the puzzle before queueing it; what reaches the board still has to
// be a level the board can hold.
std::optional<GameLevel> AsLevel(const nlohmann::json& data, std::string& why) {
    // The comma operator stores the reason in `why` and then yields nullopt as the returned value.
    if (!data.is_object()) return why = "no data", std::nullopt;
    for (const char* key : {"word", "answer", "valid_word", "bonus_gem"})
        if (!data.contains(key) || !data[key].is_string()) return why = std::string("no text ") + key, std::nullopt;
    GameLevel level;
    level.word = data["word"].get<std::string>();
    level.answers = data["answer"].get<std::string>();
    level.validWords = data["valid_word"].get<std::string>();
    const std::string gems = data["bonus_gem"].get<std::string>();
    int value = -1;
    const auto [end, error] = std::from_chars(gems.data(), gems.data() + gems.size(), value);
    // std::from_chars accepts a minus sign and stops at the first non-digit, so the end and the
    // range are both tested: "12a" fails on the end, "-5" on the range.
    if (error != std::errc() || end != gems.data() + gems.size() || value < 0 || value > 1000)
        return why = "bonus_gem " + gems + " is not 0 to 1000", std::nullopt;
    if (level.word.find_first_not_of(" \t") == std::string::npos) return why = "no letters", std::nullopt;
    if (level.answers.find_first_not_of('|') == std::string::npos) return why = "no answers", std::nullopt;
    level.bonus_gem = value;
    level.isEventPuzzle = true;
    return level;
}

}  // namespace

PushedPuzzleQueue::PushedPuzzleQueue(platform::DevicePrefs& prefs) : prefs_(prefs) {}

std::optional<PushedPuzzle> PushedPuzzleQueue::Front(const std::function<bool(const std::string& id)>& paid) {
    const std::string text = prefs_.GetString(kKey, "");
    if (text.empty()) return std::nullopt;
    auto queue = nlohmann::json::parse(text, nullptr, false);
    if (!queue.is_array()) {
        engine::Log::Warning("Pushed puzzles under \"pushed_puzzle\" are not a list; left them as they are");
        return std::nullopt;
    }
    std::optional<PushedPuzzle> front;
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& entry : queue) {
        std::string why;
        const bool hasId = entry.is_object() && entry.contains("id") && entry["id"].is_string() &&
                           !entry["id"].get<std::string>().empty();
        const std::string id = hasId ? entry["id"].get<std::string>() : std::string();
        if (!hasId) {
            engine::Log::Warning("Dropped a pushed puzzle without an id");
            continue;
        }
        // Tested before the data is read, so a paid entry goes without a warning even if its data
        // is malformed.
        if (paid(id)) continue;  // solved and paid already: a re-delivery
        std::optional<GameLevel> level = AsLevel(entry.contains("data") ? entry["data"] : nlohmann::json(), why);
        if (!level) {
            engine::Log::Warning("Dropped pushed puzzle " + id + ": " + why);
            continue;
        }
        // The loop goes on after the front is found, so later bad or paid entries are cleared in
        // the same pass.
        kept.push_back(entry);
        if (!front) front = PushedPuzzle{id, *level};
    }
    // Entries are only ever left out, so equal sizes mean an unchanged list and no write is
    // needed.
    if (kept.size() != queue.size()) prefs_.SetString(kKey, kept.dump());
    return front;
}

void PushedPuzzleQueue::Remove(const std::string& id) {
    auto queue = nlohmann::json::parse(prefs_.GetString(kKey, ""), nullptr, false);
    if (!queue.is_array()) return;
    nlohmann::json kept = nlohmann::json::array();
    for (const auto& entry : queue)
        if (!(entry.is_object() && entry.contains("id") && entry["id"] == id)) kept.push_back(entry);
    if (kept.size() != queue.size()) prefs_.SetString(kKey, kept.dump());
}

}  // namespace lumi
