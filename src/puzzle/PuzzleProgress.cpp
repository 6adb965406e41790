/*
 * Keeps the puzzle's lasting state in the player store: level position, found words, opened
 * letters, extra words, pick box, paid pushes and the gem changes that go with them. Word lists
 * are text with a bar after each entry, appended on a move and split again on reading. Moves that
 * touch several values run inside a StoreBatch, so that they form one save. The device prefs get
 * the level's running number and its highest value, which SyncOrdinal derives from the stored
 * position.
 */
#include "puzzle/PuzzleProgress.h"

#include "core/PrefKeys.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/store/PlayerDataStore.h"
#include "puzzle/LevelSequence.h"
#include "puzzle/StoreBatch.h"
#include "puzzle/Utf16.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace lumi {

namespace {

constexpr const char* kFound = "puzzle_found_";
constexpr const char* kRevealed = "puzzle_revealed_";
constexpr const char* kExtras = "extra_words_";
constexpr const char* kBoard = "puzzle_board";
constexpr const char* kPickPending = "pick_pending";
constexpr const char* kPaidPushes = "puzzle_paid_push";
// Re-delivery comes soon after a delivery; the newest ids are enough to keep each paying once.
constexpr std::size_t kPaidPushesKept = 1000;

// Invalid UTF-8 becomes an empty word, which the readers below skip, so one damaged entry does not
// spoil the list.
std::u16string FromUtf8OrEmpty(const std::string& text) {
    try {
        return Utf16::FromUtf8(text);
    } catch (const std::invalid_argument&) {
        return {};
    }
}

std::string AppendWord(std::string text, const std::string& word) { return text + word + "|"; }

nlohmann::json PaidList(const platform::PlayerDataStore& store) {
    auto list = nlohmann::json::parse(store.GetPlayerDataString(kPaidPushes), nullptr, false);
    return list.is_array() ? list : nlohmann::json::array();
}

}  // namespace

PuzzleProgress::PuzzleProgress(platform::PlayerDataStore& store, platform::DevicePrefs& prefs)
    : store_(store), prefs_(prefs) {}

// World 2, sub-world 3, level 7 gives 20307; ids stay distinct while sub-world and level are below
// 100.
int PuzzleProgress::LevelId(LevelPlace p) { return p.world * 10000 + p.subWorld * 100 + p.level; }

// Adds up the levels of the sub-worlds before this one: if the first held 12 levels, {0, 1, 4}
// would give 16. The end place matches no sub-world, so it gives the total.
int PuzzleProgress::Ordinal(LevelPlace p) {
    int ordinal = 0;
    for (int w = 0; w < LevelSequence::WorldCount; ++w)
        for (int s = 0; s < LevelSequence::SubWorldCount; ++s) {
            if (w == p.world && s == p.subWorld) return ordinal + p.level;
            ordinal += LevelSequence::LevelCount(w, s);
        }
    return ordinal;  // the place after the last level
}

// Counts up like an odometer, carrying from level to sub-world to world. After the last level this
// yields {WorldCount, 0, 0}, the place IsEnd recognises.
std::optional<LevelPlace> PuzzleProgress::Next(LevelPlace p) {
    if (!LevelSequence::Contains(p.world, p.subWorld, p.level)) return std::nullopt;
    LevelPlace next = p;
    if (++next.level == LevelSequence::LevelCount(p.world, p.subWorld)) {
        next.level = 0;
        if (++next.subWorld == LevelSequence::SubWorldCount) {
            next.subWorld = 0;
            ++next.world;
        }
    }
    return next;
}

bool PuzzleProgress::IsEnd(LevelPlace p) {
    return p.world == LevelSequence::WorldCount && p.subWorld == 0 && p.level == 0;
}

// A stored place that is neither a level nor the end falls back to the default place, without
// being written back.
LevelPlace PuzzleProgress::Position() const {
    LevelPlace p{store_.GetPlayerDataInt("current_world"), store_.GetPlayerDataInt("current_subworld"),
                 store_.GetPlayerDataInt(PrefKeys::CURRENT_LEVEL)};
    if (LevelSequence::Contains(p.world, p.subWorld, p.level) || IsEnd(p)) return p;
    return {};
}

void PuzzleProgress::SyncOrdinal() const {
    const int ordinal = Ordinal(Position());
    // The same key holds two things: here the running number over all levels, in the player store
    // the level within its sub-world. The -1 default makes a missing value differ from ordinal 0,
    // so that is written too.
    if (prefs_.GetInt(PrefKeys::CURRENT_LEVEL, -1) != ordinal) prefs_.SetInt(PrefKeys::CURRENT_LEVEL, ordinal);
    // Only ever raised here, so going back to an earlier level does not lower it.
    if (prefs_.GetInt("unlocked_level", 0) < ordinal) prefs_.SetInt("unlocked_level", ordinal);
}

BoardKind PuzzleProgress::Board() const {
    return store_.GetPlayerDataInt(kBoard) == 1 ? BoardKind::Crossword : BoardKind::Columns;
}

void PuzzleProgress::SetBoard(BoardKind kind) {
    // Board() answers Columns for a stored value other than 1, so the comparison alone would skip
    // a first choice of Columns; the empty test gets it stored.
    if (Board() != kind || store_.GetPlayerDataString(kBoard).empty())
        store_.SetPlayerData(kBoard, static_cast<int>(kind));
}

bool PuzzleProgress::PickPending() const { return store_.GetPlayerDataBool(kPickPending); }

std::vector<std::string> PuzzleProgress::SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('|', start), text.size());
        if (end > start) words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

std::vector<std::u16string> PuzzleProgress::Found(const std::string& levelKey) const {
    std::vector<std::u16string> words;
    for (const std::string& word : SplitWords(store_.GetPlayerDataString(kFound + levelKey)))
        if (auto converted = FromUtf8OrEmpty(word); !converted.empty()) words.push_back(converted);
    return words;
}

std::vector<std::pair<std::u16string, int>> PuzzleProgress::Revealed(const std::string& levelKey) const {
    std::vector<std::pair<std::u16string, int>> letters;
    for (const std::string& entry : SplitWords(store_.GetPlayerDataString(kRevealed + levelKey))) {
        // The last colon splits the entry, so "cat:2" is the word "cat" and index 2. The number
        // must fill the rest: "cat:2x" is skipped.
        const std::size_t colon = entry.rfind(':');
        if (colon == std::string::npos) continue;
        int index = 0;
        const char* end = entry.data() + entry.size();
        const auto [ptr, error] = std::from_chars(entry.data() + colon + 1, end, index);
        if (error != std::errc() || ptr != end || index < 0) continue;
        if (auto word = FromUtf8OrEmpty(entry.substr(0, colon)); !word.empty()) letters.emplace_back(word, index);
    }
    return letters;
}

std::vector<std::string> PuzzleProgress::Extras(const std::string& levelKey) const {
    return SplitWords(store_.GetPlayerDataString(kExtras + levelKey));
}

int PuzzleProgress::ExtraProgress() const { return store_.GetPlayerDataInt("extra_progress"); }

bool PuzzleProgress::PushPaid(const std::string& id) const {
    for (const auto& paid : PaidList(store_))
        if (paid.is_string() && paid.get<std::string>() == id) return true;
    return false;
}

void PuzzleProgress::AddFound(const std::string& levelKey, const std::u16string& word) {
    store_.SetPlayerData(kFound + levelKey,
                         AppendWord(store_.GetPlayerDataString(kFound + levelKey), Utf16::ToUtf8(word)));
}

void PuzzleProgress::Spend(int cost) {
    // A free move leaves the balance and the tally alone. The balance is not compared with the
    // cost here, so that must be settled before the call.
    if (cost <= 0) return;
    store_.IncreaseFunds(PrefKeys::CURRENCY, -cost);
    store_.IncreasePlayerData("gems_spent", cost);
}

int PuzzleProgress::BuyLetters(const std::string& levelKey, int cost,
                               const std::vector<std::pair<std::u16string, int>>& letters) {
    StoreBatch batch(store_);
    Spend(cost);
    std::string text = store_.GetPlayerDataString(kRevealed + levelKey);
    for (const auto& [word, index] : letters)
        text = AppendWord(text, Utf16::ToUtf8(word) + ":" + std::to_string(index));
    store_.SetPlayerData(kRevealed + levelKey, text);
    batch.Commit(kRevealed + levelKey);
    return store_.GetFunds(PrefKeys::CURRENCY);
}

int PuzzleProgress::BuyPick(int cost) {
    StoreBatch batch(store_);
    Spend(cost);
    store_.SetPlayerData(kPickPending, true);
    batch.Commit(kPickPending);
    return store_.GetFunds(PrefKeys::CURRENCY);
}

void PuzzleProgress::OpenPicked(const std::string& levelKey,
                                const std::vector<std::pair<std::u16string, int>>& letters) {
    StoreBatch batch(store_);
    // Clearing the flag belongs with the opening: saved apart, a stop between the two could lose
    // the bought pick or leave it usable again.
    store_.SetPlayerData(kPickPending, false);
    BuyLetters(levelKey, 0, letters);  // commits into this batch's store: still memory only
    batch.Commit(kRevealed + levelKey);
}

void PuzzleProgress::AddExtra(const std::string& levelKey, const std::string& word) {
    StoreBatch batch(store_);
    store_.SetPlayerData(kExtras + levelKey, AppendWord(store_.GetPlayerDataString(kExtras + levelKey), word));
    store_.IncreasePlayerData("extra_progress", 1);
    store_.IncreasePlayerData("total_extra_added", 1);
    batch.Commit(kExtras + levelKey);
}

int PuzzleProgress::ClaimExtras(int target, int award) {
    StoreBatch batch(store_);
    // Takes off the target instead of resetting, so surplus words count towards the next claim: 7
    // with a target of 5 leaves 2, and an award of 3 pays 15 gems.
    store_.IncreasePlayerData("extra_progress", -target);
    const int reward = target * award;
    const int balance = store_.IncreaseFunds(PrefKeys::CURRENCY, reward);
    if (reward > 0) store_.IncreasePlayerData("gems_earned", reward);
    batch.Commit(PrefKeys::CURRENCY);
    return balance;
}

// With `builtIn` the position moves on and `pushId` is ignored; without it `pushId` joins the paid
// list and the position stays.
int PuzzleProgress::Complete(const std::string& levelKey, int reward, std::optional<LevelPlace> builtIn,
                             const std::string& pushId) {
    StoreBatch batch(store_);
    const int balance = store_.IncreaseFunds(PrefKeys::CURRENCY, reward);
    if (reward > 0) store_.IncreasePlayerData("gems_earned", reward);
    // The level's found words and opened letters are emptied, while its extra words stay stored.
    store_.SetPlayerData(kFound + levelKey, "");
    store_.SetPlayerData(kRevealed + levelKey, "");
    if (builtIn) {
        const LevelPlace next = Next(*builtIn).value_or(LevelPlace{LevelSequence::WorldCount, 0, 0});
        store_.SetPlayerData("current_world", next.world);
        store_.SetPlayerData("current_subworld", next.subWorld);
        store_.SetPlayerData(PrefKeys::CURRENT_LEVEL, next.level);
    } else {
        nlohmann::json paid = PaidList(store_);
        // New ids go to the back and the trimming takes from the front, so the oldest are
        // forgotten first.
        paid.push_back(pushId);
        while (paid.size() > kPaidPushesKept) paid.erase(paid.begin());
        store_.SetPlayerData(kPaidPushes, paid.dump());
    }
    batch.Commit(PrefKeys::CURRENCY);
    // Runs after the commit because it derives the ordinal from the stored position, which has to
    // be the new one by then.
    if (builtIn) SyncOrdinal();
    return balance;
}

}  // namespace lumi
