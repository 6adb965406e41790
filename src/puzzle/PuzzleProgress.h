#pragma once

#include "puzzle/BoardKind.h"
#include "puzzle/LevelPlace.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumi::platform {
class DevicePrefs;
class PlayerDataStore;
}  // namespace lumi::platform

namespace lumi {

// The word game's stored progress and every change to it. Each operation that changes more
// than one value writes them in one save of the player document, so a kill never leaves half
// of it: the position and the rewards, the found words and opened letters of the level being
// played, its extra words, the tallies. The DevicePrefs "current_level" and "unlocked_level"
// follow the position (written after it, and mended from it at the next start).
//
// A level's progress lives under its key: the level id (world * 10000 + subworld * 100 +
// level) for a built-in level, "push_" + notification id for a pushed one.
class PuzzleProgress {
public:
    PuzzleProgress(platform::PlayerDataStore& store, platform::DevicePrefs& prefs);

    // Sequence arithmetic.
    static int LevelId(LevelPlace place);
    static int Ordinal(LevelPlace place);  // 0 for the first level
    // The level after `place`; none after the last one.
    static std::optional<LevelPlace> Next(LevelPlace place);
    static std::string KeyOf(LevelPlace place) { return std::to_string(LevelId(place)); }
    static std::string KeyOfPush(const std::string& id) { return "push_" + id; }

    // The position to play, from "current_world", "current_subworld", "current_level". One
    // outside the sequence (a damaged or hand-edited value) reads as the first level, except
    // the place after the last level, which means every level is solved.
    LevelPlace Position() const;
    static bool IsEnd(LevelPlace place);
    // DevicePrefs "current_level" = the position's ordinal, "unlocked_level" = the highest.
    void SyncOrdinal() const;

    BoardKind Board() const;
    void SetBoard(BoardKind kind);
    bool PickPending() const;

    std::vector<std::u16string> Found(const std::string& levelKey) const;
    std::vector<std::pair<std::u16string, int>> Revealed(const std::string& levelKey) const;
    std::vector<std::string> Extras(const std::string& levelKey) const;
    int ExtraProgress() const;
    bool PushPaid(const std::string& id) const;

    // One save each.
    void AddFound(const std::string& levelKey, const std::u16string& word);
    // Pays `cost` (already checked against the balance) and records the opened letters;
    // returns the new balance.
    int BuyLetters(const std::string& levelKey, int cost, const std::vector<std::pair<std::u16string, int>>& letters);
    int BuyPick(int cost);
    void OpenPicked(const std::string& levelKey, const std::vector<std::pair<std::u16string, int>>& letters);
    void AddExtra(const std::string& levelKey, const std::string& word);
    // Takes `target` from "extra_progress" and pays target * award; returns the new balance.
    int ClaimExtras(int target, int award);
    // The completion: the reward into "coins" and "gems_earned", the level's progress cleared,
    // and for a built-in level the position moved on (for a pushed one its id marked paid).
    // Returns the new balance.
    int Complete(const std::string& levelKey, int reward, std::optional<LevelPlace> builtIn, const std::string& pushId);

    // Stored texts: words each followed by "|", letters as "word:index|".
    static std::vector<std::string> SplitWords(const std::string& text);

private:
    void Spend(int cost);

    platform::PlayerDataStore& store_;
    platform::DevicePrefs& prefs_;
};

}  // namespace lumi
