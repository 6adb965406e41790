/*
 * Runs one puzzle level at a time: loads it, checks words, sells hints and box picks, and pays the
 * reward. RestartPuzzle chooses the level, fills the wheel, grid and word lists, and sets the
 * levelKey_ under which progress is stored. It has to succeed first, because the word, hint, box
 * and shuffle actions return at once while loaded_ is false. Actions that open letters store them,
 * raise their event, and end in CheckGameComplete, which leads to a single payment per load in
 * OnComplete.
 */
#include "puzzle/MainController.h"

#include "conversation/ChatEvents.h"
#include "core/PrefKeys.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/push/PushService.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "puzzle/ConfigController.h"
#include "puzzle/GameLevelError.h"
#include "puzzle/GameLevelReader.h"
#include "puzzle/GameState.h"
#include "puzzle/PushedPuzzleQueue.h"
#include "puzzle/PuzzleEvents.h"
#include "puzzle/PuzzleProgress.h"
#include "puzzle/Utf16.h"
#include "ui/DialogController.h"

#include <algorithm>
#include <functional>

namespace lumi {

namespace {

platform::Services& S() { return platform::Services::Current(); }

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Changes A to Z only. The bytes of multi-byte UTF-8 characters are all above 127, so they pass
// through unchanged.
std::string LowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

template <typename E>
void Raise(const E& happening) {
    engine::Engine::Current().Events().Raise(happening);
}

}  // namespace

void MainController::Awake() {
    try {
        // If this throws, the assignment has not happened, and config keeps its complete default
        // values.
        config = ConfigController::LoadDefault();
    } catch (const std::exception& error) {
        // The board still plays on the built-in defaults; the log names the key to mend.
        engine::Log::Error(std::string("Word game configuration: ") + error.what() + "; using the defaults");
    }
}

PuzzleProgress MainController::Progress() const { return PuzzleProgress(*S().store, *S().prefs); }

// Identifies the level in device preference keys, for the wheel order and the hint count. The
// "push_" prefix keeps a bonus id apart from a built-in level's number.
std::string MainController::OrderKey() const {
    return isBonus() ? "push_" + bonusId_ : std::to_string(PuzzleProgress::Ordinal(place_));
}

void MainController::Notice(const std::string& text) const { Raise(PuzzleNotice{text}); }

void MainController::OpenShop() const {
    // The link board's dialogs are drawn over the main ones, by a controller of their own.
    const auto own = board_ == BoardKind::Crossword ? DialogController::Board::WordLink : DialogController::Board::Main;
    DialogController* dialogs = DialogController::instance(own);
    // Falls back to the default controller when the board has none of its own; with neither,
    // nothing opens.
    if (!dialogs) dialogs = DialogController::instance();
    if (dialogs) dialogs->ShowDialog(DialogType::Shop, DialogShow::REPLACE_CURRENT);
}

void MainController::SendTag(const std::string& key, const std::string& value) const {
    if (S().push) S().push->SendTag(key, value);
}

// The tally's name is both the store key and the tag. Values are read back from the store, so call
// this after the gems have changed.
void MainController::SendGemTags(const char* tally) const {
    SendTag(tally, std::to_string(S().store->GetPlayerDataInt(tally)));
    SendTag("gems_current", std::to_string(S().store->GetFunds(PrefKeys::CURRENCY)));
}

// A pushed puzzle goes before the built-in sequence. A false result leaves loaded_ false and has
// already invoked onChanged, so views can show that no level is up.
bool MainController::RestartPuzzle(BoardKind board) {
    PuzzleProgress progress = Progress();
    board_ = board;
    progress.SetBoard(board);
    progress.SyncOrdinal();
    // Cleared before anything can fail, so a failed load does not leave the previous level
    // playable.
    loaded_ = false;
    ++loadCount_;
    isGameComplete_ = false;
    bonusId_.clear();

    PushedPuzzleQueue queue(*S().prefs);
    if (auto pushed = queue.Front([&](const std::string& id) { return progress.PushPaid(id); })) {
        gameLevel_ = pushed->level;
        bonusId_ = pushed->id;
        levelKey_ = PuzzleProgress::KeyOfPush(bonusId_);
        engine::Log::Message("Created Puzzle Level From Onesignal Event");
        title_ = "Bonus Level - " + std::to_string(gameLevel_.bonus_gem) + " gems";
    } else {
        place_ = progress.Position();
        if (PuzzleProgress::IsEnd(place_)) {
            Notice("every level is solved");
            onChanged.Invoke();
            return false;
        }
        try {
            gameLevel_ = GameLevelReader().Load(place_.world, place_.subWorld, place_.level);
        } catch (const GameLevelError& error) {
            Notice(std::string("this level cannot be loaded: ") + error.what());
            onChanged.Invoke();
            return false;
        }
        gameLevel_.isEventPuzzle = false;
        // A built-in record carries no reward, so the board sets it: by default 10 gems on the
        // columns and 6 on the crossword. A pushed level keeps its own.
        gameLevel_.bonus_gem = board == BoardKind::Columns ? config.wordPuzzleReward : config.wordLinkReward;
        levelKey_ = PuzzleProgress::KeyOf(place_);
        GameState& state = GameState::Current();
        state.currentWorld = place_.world;
        state.currentSubWorld = place_.subWorld;
        state.currentLevel = place_.level;
        state.currentSubWorldName = "Puzzle";
        title_ = state.currentSubWorldName + "(" + std::to_string(place_.world) + " - " +
                 std::to_string(place_.subWorld) + " - " + std::to_string(place_.level + 1) + ")";
    }

    try {
        // The wheel's word, the answers and the valid words are all lowered the same way as a
        // typed word in CheckAnswer, so they can be compared.
        wheel_.Load(Utf16::FromUtf8(LowerAscii(Trim(gameLevel_.word))));
        std::vector<std::u16string> answers;
        for (const std::string& answer : PuzzleProgress::SplitWords(gameLevel_.answers))
            if (std::string word = LowerAscii(Trim(answer)); !word.empty()) answers.push_back(Utf16::FromUtf8(word));
        grid_.Load(answers, board, config.isWordRightToLeft);
    } catch (const std::invalid_argument&) {
        // Text that cannot be converted or laid out leaves an empty grid, which the check below
        // then handles like a level without words.
        grid_.Load({}, board, config.isWordRightToLeft);
    }
    // A board without a box would count as solved at once.
    if (grid_.cells().empty()) {
        if (isBonus()) {
            engine::Log::Warning("Dropped pushed puzzle " + bonusId_ + ": it has no word to play");
            // Must come before the restart, or the same unplayable puzzle could be picked again
            // without end.
            PushedPuzzleQueue(*S().prefs).Remove(bonusId_);
            return RestartPuzzle(board);
        }
        Notice("this level has no word to play");
        onChanged.Invoke();
        return false;
    }
    validWords_ = PuzzleProgress::SplitWords(LowerAscii(gameLevel_.validWords));
    // IsValidWord does a binary search, which needs this order.
    std::sort(validWords_.begin(), validWords_.end());

    // One wheel order per level, kept on the device.
    const std::string orderKey = "pan_word_indexes_v2_" + OrderKey();
    const auto saved = LetterWheel::ParseOrder(S().prefs->GetString(orderKey, ""));
    // std::hash promises equal results only within one run of the program, so the saved order is
    // what keeps a bonus wheel the same later. A built-in level uses its number.
    const std::uint32_t seed = isBonus() ? static_cast<std::uint32_t>(std::hash<std::string>{}(bonusId_))
                                         : static_cast<std::uint32_t>(PuzzleProgress::Ordinal(place_));
    wheel_.SetOrder(saved, seed);
    // Writes only when nothing was saved or SetOrder refused the saved list, for example because
    // its length no longer fits the word.
    if (!saved || *saved != wheel_.indexes()) S().prefs->SetString(orderKey, LetterWheel::OrderText(wheel_.indexes()));

    // Restoring needs the grid already laid out, as it opens boxes in it.
    grid_.Restore(progress.Found(levelKey_), progress.Revealed(levelKey_));
    extras_.ReloadExtraWord(progress.Extras(levelKey_));
    // Set before the event and the completion check below, since CheckGameComplete does nothing on
    // an unloaded level.
    loaded_ = true;

    PuzzleLevelShown shown;
    if (!isBonus()) shown.number = PuzzleProgress::Ordinal(place_) + 1;
    shown.bonusId = bonusId_;
    shown.board = BoardName(board);
    shown.title = title_;
    Raise(shown);
    onChanged.Invoke();
    // Every word was found before a quit that came ahead of the reward: pay it now.
    CheckGameComplete();
    return true;
}

bool MainController::GotoNextLevel() {
    if (!loaded_ || !isGameComplete_) {
        Notice("solve this level first");
        return false;
    }
    // The next level is not worked out here: completion has stored the new position, and the
    // restart reads it.
    return RestartPuzzle(board_);
}

bool MainController::IsValidWord(const std::string& lower) const {
    return std::binary_search(validWords_.begin(), validWords_.end(), lower);
}

// Counts the valid words that are no line's answer, comparing in upper case as the grid holds
// them. Ten valid words with four on the board give 6.
int MainController::extraTotal() const {
    int total = 0;
    for (const std::string& word : validWords_) {
        const std::u16string upper = AnswerGrid::Upper(Utf16::FromUtf8(word));
        const auto& lines = grid_.lines();
        total += std::none_of(lines.begin(), lines.end(), [&](const auto& line) { return line.answer == upper; });
    }
    return total;
}

// The grid is asked first, then the valid words, then the extras already found. So an answer
// counts even if the valid list lacks it, and a word on the board is never stored as an extra.
void MainController::CheckAnswer(const std::string& typed) {
    const std::string word = LowerAscii(Trim(typed));
    if (word.empty() || !loaded_) return;
    std::u16string letters;
    try {
        letters = Utf16::FromUtf8(word);
    } catch (const std::invalid_argument&) {
        Raise(PuzzleWordChecked{word, "wrong"});
        return;
    }
    int line = -1;
    switch (grid_.CheckAnswer(letters, &line)) {
        case AnswerGrid::Check::Found:
            // Stored before the event and callbacks, so a listener that reads the progress finds
            // this word in it.
            Progress().AddFound(levelKey_, letters);
            Raise(PuzzleWordChecked{word, "found"});
            onRevealLine.Invoke(line);
            onChanged.Invoke();
            // Comes last because it may pay the reward and invoke onWon, which should follow the
            // news of the word itself.
            CheckGameComplete();
            return;
        case AnswerGrid::Check::AlreadyShown:
            Raise(PuzzleWordChecked{word, "already"});
            return;
        case AnswerGrid::Check::NotOnGrid:
            break;
    }
    if (!IsValidWord(word)) {
        Raise(PuzzleWordChecked{word, "wrong"});
        return;
    }
    // This call also adds the word, so it must stay behind the validity test; otherwise wrong
    // words would enter the list.
    if (!extras_.ProcessWorld(word)) {
        Raise(PuzzleWordChecked{word, "already"});
        return;
    }
    Progress().AddExtra(levelKey_, word);
    Raise(PuzzleWordChecked{word, "extra"});
    onChanged.Invoke();
}

void MainController::CheckGameComplete() {
    if (loaded_ && grid_.Complete()) OnComplete();
}

void MainController::HintClick() {
    if (!loaded_) return;
    const int cost = board_ == BoardKind::Columns ? config.wordPuzzleHintCost : config.hintCost;
    const auto next = grid_.NextHint();
    const int balance = S().store->GetFunds(PrefKeys::CURRENCY);
    // Tested before the balance, so a board with nothing left to open costs nothing and does not
    // send the player to the shop.
    if (!next) {
        Raise(PuzzleHintUsed{"", 0, balance});
        return;
    }
    // An exact balance is enough: at a cost of 5, a player with 5 gems gets the hint and one with
    // 4 gets the shop.
    if (balance < cost) {
        Notice("not enough gems: " + std::to_string(cost) + " needed, " + std::to_string(balance) + " owned");
        OpenShop();
        return;
    }
    const auto letters = grid_.LettersOfCell(next->first, next->second);
    grid_.Reveal(next->first, next->second);
    // The price and the opened letters go to the progress in one call, which also gives the new
    // balance for the event.
    const int after = Progress().BuyLetters(levelKey_, cost, letters);
    const std::string hintKey = "numhint_used_" + OrderKey();
    S().prefs->SetInt(hintKey, S().prefs->GetInt(hintKey, 0) + 1);
    if (cost > 0) SendGemTags("gems_spent");
    Raise(PuzzleHintUsed{grid_.Mask(next->first), cost, after});
    onChanged.Invoke();
    // A hint can open the last hidden box, so it can finish the level just as a word can.
    CheckGameComplete();
}

// Sells the right to open one box; OnCellClick then opens it. The pending pick is held by the
// progress, not by this class.
void MainController::PickBoxClick() {
    if (!loaded_) return;
    if (board_ != BoardKind::Crossword) {
        Notice("the pick box is on the link board: /board");
        return;
    }
    PuzzleProgress progress = Progress();
    const int balance = S().store->GetFunds(PrefKeys::CURRENCY);
    // This and the next test come before the price, so nobody pays for a second pick while one is
    // pending, or for a full board.
    if (progress.PickPending()) {
        Raise(PuzzlePickChanged{PuzzlePickChanged::Kind::AlreadyOn, 0, balance});
        return;
    }
    if (!grid_.HasHidden()) {
        Raise(PuzzlePickChanged{PuzzlePickChanged::Kind::NothingHidden, 0, balance});
        return;
    }
    if (balance < config.pickBoxCost) {
        Notice("not enough gems: " + std::to_string(config.pickBoxCost) + " needed, " + std::to_string(balance) +
               " owned");
        OpenShop();
        return;
    }
    const int after = progress.BuyPick(config.pickBoxCost);
    if (config.pickBoxCost > 0) SendGemTags("gems_spent");
    Raise(PuzzlePickChanged{PuzzlePickChanged::Kind::On, config.pickBoxCost, after});
    onChanged.Invoke();
}

void MainController::OnCellClick(int line, int index) {
    if (!loaded_) return;
    PuzzleProgress progress = Progress();
    if (board_ != BoardKind::Crossword) return Notice("the pick box is on the link board: /board");
    if (!progress.PickPending()) return Notice("the pick box is off: /pick first");
    const auto& lines = grid_.lines();
    if (line < 0 || line >= static_cast<int>(lines.size()) || index < 0 ||
        index >= static_cast<int>(lines[static_cast<std::size_t>(line)].cells.size()))
        return Notice("there is no box " + std::to_string(line + 1) + " " + std::to_string(index + 1));
    // Returns before OpenPicked, so the paid pick stays available for another box.
    if (grid_.CellShown(line, index)) return Notice("that box is open already");
    const auto letters = grid_.LettersOfCell(line, index);
    grid_.Reveal(line, index);
    progress.OpenPicked(levelKey_, letters);
    // A line stores indexes into the grid's cells, so the letter takes two lookups.
    const char16_t letter = grid_
                                .cells()[static_cast<std::size_t>(
                                    lines[static_cast<std::size_t>(line)].cells[static_cast<std::size_t>(index)])]
                                .letter;
    PuzzlePickChanged opened{
        PuzzlePickChanged::Kind::Opened,         0, S().store->GetFunds(PrefKeys::CURRENCY), line + 1, index + 1,
        Utf16::ToUtf8(std::u16string(1, letter))};
    Raise(opened);
    onChanged.Invoke();
    CheckGameComplete();
}

void MainController::Shuffle() {
    if (!loaded_) return;
    wheel_.Shuffle(random_);
    // Replaces the saved order, so the level comes back with this arrangement when it is loaded
    // again.
    S().prefs->SetString("pan_word_indexes_v2_" + OrderKey(), LetterWheel::OrderText(wheel_.indexes()));
    Raise(PuzzleWheelShuffled{wheel_.PanWord()});
    onChanged.Invoke();
}

void MainController::OnComplete() {
    if (isGameComplete_) return;
    // Set before paying and raising events, so a listener that leads back here cannot cause a
    // second payment.
    isGameComplete_ = true;
    const int reward = gameLevel_.bonus_gem;
    const int balance =
        Progress().Complete(levelKey_, reward, isBonus() ? std::nullopt : std::optional(place_), bonusId_);
    // Removed only after the payment. If the program stops in between, the puzzle is still queued,
    // and the PushPaid test in RestartPuzzle is there to recognise it.
    if (isBonus()) PushedPuzzleQueue(*S().prefs).Remove(bonusId_);
    PuzzleSolved solved;
    if (!isBonus()) solved.number = PuzzleProgress::Ordinal(place_) + 1;
    solved.bonusId = bonusId_;
    solved.reward = reward;
    Raise(solved);
    Raise(GemsAwarded{reward, balance});
    if (reward > 0) SendGemTags("gems_earned");
    if (!isBonus()) {
        // The game has moved on to its next level.
        const LevelPlace next = Progress().Position();
        SendTag("word_game", "world-" + std::to_string(next.world) + "-" + GameState::Current().currentSubWorldName +
                                 "-" + std::to_string(next.level));
    }
    onChanged.Invoke();
    onWon.Invoke();
}

void MainController::ShowExtraProgress() {
    Raise(PuzzleExtraShown{Progress().ExtraProgress(), config.extraWordTarget});
}

void MainController::ClaimExtras() {
    PuzzleProgress progress = Progress();
    const int current = progress.ExtraProgress();
    if (current < config.extraWordTarget) {
        Notice(std::to_string(config.extraWordTarget) + " extra words make a claim, " + std::to_string(current) +
               " found");
        return;
    }
    // Pays for one target's worth of words, however many are waiting: with the defaults 5 * 2 = 10
    // gems, even at 7 found.
    const int gems = config.extraWordTarget * config.extraWordAward;
    const int balance = progress.ClaimExtras(config.extraWordTarget, config.extraWordAward);
    Raise(PuzzleExtraClaimed{gems});
    Raise(GemsAwarded{gems, balance});
    if (gems > 0) SendGemTags("gems_earned");
    onChanged.Invoke();
}

// Describes the board as text: one summary line, then one mask per grid line in grid order. The
// list is empty while no level is loaded.
std::vector<std::string> MainController::LevelLines() const {
    std::vector<std::string> lines;
    if (!loaded_) return lines;
    std::string head = "[level] ";
    head += isBonus() ? "bonus " + bonusId_ : std::to_string(PuzzleProgress::Ordinal(place_) + 1);
    head += " board " + BoardName(board_) + " letters " + wheel_.PanWord() + " found " +
            std::to_string(grid_.ShownLineCount()) + "/" + std::to_string(grid_.lines().size()) + " extra " +
            std::to_string(extras_.FoundCount()) + "/" + std::to_string(extraTotal()) + " reward " +
            std::to_string(reward());
    lines.push_back(head);
    for (std::size_t i = 0; i < grid_.lines().size(); ++i) lines.push_back("[grid] " + grid_.Mask(static_cast<int>(i)));
    return lines;
}

}  // namespace lumi
