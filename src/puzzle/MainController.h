#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Event.h"
#include "puzzle/AnswerGrid.h"
#include "puzzle/BoardKind.h"
#include "puzzle/ExtraWord.h"
#include "puzzle/GameConfig.h"
#include "puzzle/GameLevel.h"
#include "puzzle/LetterWheel.h"
#include "puzzle/LevelPlace.h"

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace lumi {

class PuzzleProgress;

// The level flow of the puzzle panel: which level is on the board (the front of the pushed
// queue, else the stored position), its wheel, grid and extra words with their stored
// progress, and every move on it: a word, a hint, the pick box, a shuffle, the completion and
// its reward, the extra-word claim. Each move that changes stored values is one save and is
// announced on the engine's events after it (PuzzleEvents.h, GemsAwarded).
class MainController : public engine::Component {
public:
    GameConfig config;

    // Loads the level to play now onto `board`. False (with a notice) when there is none.
    bool RestartPuzzle(BoardKind board);
    // Moves on after a completed level: the stored position already points at the next one.
    bool GotoNextLevel();
    // A word spelled on the wheel or typed; empty words are ignored.
    void CheckAnswer(const std::string& word);
    void HintClick();
    void PickBoxClick();
    // Opens box `index` of line `line` (both from 0) with the pick box bought before.
    void OnCellClick(int line, int index);
    void Shuffle();
    void OnComplete();
    void ShowExtraProgress();
    void ClaimExtras();

    bool loaded() const { return loaded_; }
    // Rises with every level load (the drawn board follows it).
    int loadCount() const { return loadCount_; }
    bool isGameComplete() const { return isGameComplete_; }
    bool isBonus() const { return !bonusId_.empty(); }
    const std::string& bonusId() const { return bonusId_; }
    BoardKind board() const { return board_; }
    const AnswerGrid& grid() const { return grid_; }
    const LetterWheel& wheel() const { return wheel_; }
    const GameLevel& gameLevel() const { return gameLevel_; }
    const LevelPlace& place() const { return place_; }
    int reward() const { return gameLevel_.bonus_gem; }
    const std::string& title() const { return title_; }
    bool firstLevel() const { return !isBonus() && place_ == LevelPlace{}; }
    int extraFound() const { return extras_.FoundCount(); }
    int extraTotal() const;
    // "[level] …" then one "[grid] MASK" per line.
    std::vector<std::string> LevelLines() const;

    // The board's look follows these.
    engine::Event<> onChanged;
    engine::Event<> onWon;
    engine::Event<int> onRevealLine;  // a line was found (for the compliment)

protected:
    void Awake() override;

private:
    PuzzleProgress Progress() const;
    std::string OrderKey() const;
    void Notice(const std::string& text) const;
    // Too few gems for a hint or the pick box: the gem shop replaces the dialog in front.
    void OpenShop() const;
    void SendTag(const std::string& key, const std::string& value) const;
    void SendGemTags(const char* tally) const;
    void CheckGameComplete();
    bool IsValidWord(const std::string& lower) const;

    bool loaded_ = false;
    int loadCount_ = 0;
    bool isGameComplete_ = false;
    BoardKind board_ = BoardKind::Columns;
    GameLevel gameLevel_;
    LevelPlace place_;
    std::string bonusId_;
    std::string levelKey_;
    std::string title_;
    std::vector<std::string> validWords_;
    AnswerGrid grid_;
    LetterWheel wheel_;
    ExtraWord extras_;
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace lumi
