/*
 * Plays the level flow the way a player does, by opening a board, checking words and pressing the
 * hint, pick and claim buttons, and then compares what was stored, paid and announced. The fixture
 * turns five kinds of event into text lines in arrival order, so a test can compare a whole
 * sequence or just the last line. It also counts the writes of the player document, which shows
 * whether changes that belong together were saved together. A restart is played by making another
 * controller over the same store and prefs, so a test sets stored values first and opens the board
 * after that.
 */
#include "conversation/ChatEvents.h"
#include "engine/GameObject.h"
#include "engine/KeyCode.h"
#include "engine/ui/UiTree.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/store/PlayerDataStore.h"
#include "puzzle/MainController.h"
#include "puzzle/PuzzleEvents.h"
#include "puzzle/PuzzleUIManager.h"
#include "support/CoreFixture.h"
#include "ui/DialogCanvas.h"
#include "ui/DialogController.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace lumi {
namespace {

// The level flow on the real store over in-memory prefs, with every line it announces.
class MainControllerTest : public testing::CoreFixture {
protected:
    MainControllerTest() {
        auto& events = engine->Events();
        connections.push_back(events.Subscribe<PuzzleWordChecked>(
            [this](const PuzzleWordChecked& e) { lines.push_back("word " + e.word + " " + e.result); }));
        // A built-in level has a number and is written with it, as in "solved 1 10". A pushed
        // level has none, so its id takes that place. Reading the number without this test would
        // fail on a bonus level.
        connections.push_back(events.Subscribe<PuzzleSolved>([this](const PuzzleSolved& e) {
            lines.push_back("solved " + (e.number ? std::to_string(*e.number) : e.bonusId) + " " +
                            std::to_string(e.reward));
        }));
        connections.push_back(events.Subscribe<GemsAwarded>(
            [this](const GemsAwarded& e) { lines.push_back("gems " + std::to_string(e.count)); }));
        connections.push_back(
            events.Subscribe<PuzzleNotice>([this](const PuzzleNotice& e) { lines.push_back("notice " + e.text); }));
        connections.push_back(events.Subscribe<PuzzleHintUsed>(
            [this](const PuzzleHintUsed& e) { lines.push_back("hint " + e.mask + " " + std::to_string(e.cost)); }));
        Mirror();
    }
    // The engine's shutdown still saves (the application's quit), after these members are gone.
    ~MainControllerTest() override { services->store->cloudMirror = {}; }

    // A new controller, as after a restart: only what is stored carries over.
    MainController& Fresh() {
        // The counter gives each object its own name: Puzzle1, Puzzle2 and so on. The earlier
        // controller is not destroyed here, so a test can still compare it with the new one.
        return *engine::GameObject::Create("Puzzle" + std::to_string(++made))->AddComponent<MainController>();
    }
    // Counts the player document's writes to the device and keeps the last one.
    void Mirror() {
        // The callback captures the fixture and writes to its members, which is why the destructor
        // replaces it. A document that is not JSON would make the parse throw during the save.
        services->store->cloudMirror = [this](const std::string& text) {
            ++writes;
            written = nlohmann::json::parse(text);
        };
    }
    platform::PlayerDataStore& Store() { return *services->store; }
    int Coins() { return Store().GetFunds("coins"); }
    // Submits the answers in grid order, including those already found, so it can also finish a
    // half-done level. The board has to be open first, because the words come from its grid.
    // Narrowing a character to one byte keeps its value only for plain ASCII answers.
    void Solve(MainController& main) {
        for (const auto& line : main.grid().lines()) {
            std::string word;
            for (char16_t c : line.answer) word += static_cast<char>(c);
            main.CheckAnswer(word);
        }
    }
    // Replaces the whole queue, so a second call can deliver an entry that has already been
    // played.
    void Queue(const nlohmann::json& entries) { prefs->SetString("pushed_puzzle", entries.dump()); }
    // The gem count is text, as the queue expects. With two answers among three valid words, "won"
    // is left over as an extra word, which the bonus test relies on.
    static nlohmann::json Pushed(const std::string& id, const std::string& gems = "25") {
        return {{"id", id},
                {"data", {{"word", "own"}, {"answer", "own|now"}, {"valid_word", "own|now|won"}, {"bonus_gem", gems}}}};
    }

    std::vector<std::string> lines;
    std::vector<engine::Connection> connections;
    int made = 0;
    int writes = 0;
    nlohmann::json written;
};

TEST_F(MainControllerTest, ALevelPaysOnceInOneWriteAndReopeningOrSwitchingBoardsGoesOn) {
    MainController& main = Fresh();
    ASSERT_TRUE(main.RestartPuzzle(BoardKind::Columns));
    EXPECT_EQ(main.title(), "Puzzle(0 - 0 - 1)");
    EXPECT_EQ(main.reward(), 10);
    EXPECT_TRUE(main.firstLevel());
    // Opening the board may save as well, so the count starts after it.
    writes = 0;
    main.CheckAnswer("xyz");
    EXPECT_EQ(writes, 0);  // a wrong word changes nothing
    main.CheckAnswer("now");
    EXPECT_EQ(writes, 1);
    // The same word in capitals, sent before the lines are cleared, so that its result stays out
    // of the sequence compared below.
    main.CheckAnswer("NOW");
    lines.clear();
    main.CheckAnswer("own");
    writes = 0;
    main.CheckAnswer("won");
    // The order matters: the last word is announced first, then the level, then its payment. The
    // level is announced as number 1 although its stored position is 0, because the shown number
    // counts from one.
    EXPECT_EQ(lines, (std::vector<std::string>{"word own found", "word won found", "solved 1 10", "gems 10"}));
    // The last word and the completion: the completion is one write holding all of it.
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(written["Currency"]["coins"], 10);
    EXPECT_EQ(written["Player"]["gems_earned"], 10);
    EXPECT_EQ(written["Player"]["current_level"], 1);
    // The found words are emptied in the same write that moves the level on. If they stayed, the
    // next level would open with words of the one before.
    EXPECT_EQ(written["Player"]["puzzle_found_0"], "");
    // The position is kept in the device prefs too, so both copies have to move together.
    EXPECT_EQ(prefs->GetInt("current_level"), 1);
    EXPECT_EQ(prefs->GetInt("unlocked_level"), 1);

    // A second report, the other board, a re-open: the next level, nothing paid again.
    main.OnComplete();
    ASSERT_TRUE(main.RestartPuzzle(BoardKind::Crossword));
    EXPECT_EQ(main.title(), "Puzzle(0 - 0 - 2)");
    EXPECT_EQ(main.reward(), 6);
    ASSERT_TRUE(Fresh().RestartPuzzle(BoardKind::Columns));
    // Still 10 after a repeated completion call, a switch of board and a new controller, so none
    // of these three pays the finished level again.
    EXPECT_EQ(Coins(), 10);
}

TEST_F(MainControllerTest, ALevelWhoseWordsWereAllStoredBeforeAKillIsPaidWhenItLoads) {
    // The last word's save came through, the completion's did not.
    Store().SetPlayerData("puzzle_found_0", "now|own|won|");
    MainController& main = Fresh();
    ASSERT_TRUE(main.RestartPuzzle(BoardKind::Columns));
    // No word line appears, since nothing was typed: loading finds the board full and runs the
    // completion by itself. The second load then opens the next level, so the balance stays at 10.
    EXPECT_EQ(lines, (std::vector<std::string>{"solved 1 10", "gems 10"}));
    EXPECT_EQ(Store().GetPlayerDataInt("current_level"), 1);
    ASSERT_TRUE(Fresh().RestartPuzzle(BoardKind::Columns));
    EXPECT_EQ(Coins(), 10);
}

TEST_F(MainControllerTest, TheSequenceMovesOnAcrossSubworldsAndWorlds) {
    struct Case {
        int world, subWorld, level, nextWorld, nextSubWorld, nextLevel;
    };
    // Positions count from zero. 0-0-11 is the last level of its subworld and leads to 0-1-0,
    // 0-4-17 ends a world and leads to 1-0-0, and 4-4-56 leads to 5-0-0. The last case, 0-1-3 to
    // 0-1-4, is the plain step without a carry.
    for (const Case& c :
         {Case{0, 0, 11, 0, 1, 0}, Case{0, 4, 17, 1, 0, 0}, Case{4, 4, 56, 5, 0, 0}, Case{0, 1, 3, 0, 1, 4}}) {
        // All three parts are set on every pass, because the store still holds the position that
        // the case before ended on. This has to come before the board opens, which is when the
        // position is read.
        Store().SetPlayerData("current_world", c.world);
        Store().SetPlayerData("current_subworld", c.subWorld);
        Store().SetPlayerData("current_level", c.level);
        MainController& main = Fresh();
        ASSERT_TRUE(main.RestartPuzzle(BoardKind::Crossword));
        Solve(main);
        ASSERT_TRUE(main.isGameComplete()) << c.world << c.subWorld << c.level;
        EXPECT_EQ(Store().GetPlayerDataInt("current_world"), c.nextWorld);
        EXPECT_EQ(Store().GetPlayerDataInt("current_subworld"), c.nextSubWorld);
        EXPECT_EQ(Store().GetPlayerDataInt("current_level"), c.nextLevel);
    }
}

TEST_F(MainControllerTest, AHalfDoneLevelKeepsItsWordsAndLettersOnBothBoardsAfterARestart) {
    // Pays for the hint below; with an empty purse it would open nothing and there would be no
    // letter to carry over.
    Store().IncreaseFunds("coins", 20);
    MainController& first = Fresh();
    ASSERT_TRUE(first.RestartPuzzle(BoardKind::Columns));
    first.CheckAnswer("now");
    first.HintClick();  // the first hidden letter of the first line still hidden
    // Taken before the restart, as the text that the new controller has to rebuild from storage
    // alone.
    const std::string hinted = first.LevelLines()[2];

    MainController& again = Fresh();
    ASSERT_TRUE(again.RestartPuzzle(BoardKind::Columns));
    const auto levelLines = again.LevelLines();
    EXPECT_EQ(levelLines[2], hinted);
    EXPECT_NE(std::find(levelLines.begin(), levelLines.end(), "[grid] NOW"), levelLines.end());
    // The same letters on the crossword, and the same wheel order.
    MainController& link = Fresh();
    ASSERT_TRUE(link.RestartPuzzle(BoardKind::Crossword));
    EXPECT_EQ(link.wheel().PanWord(), first.wheel().PanWord());
    // The two boards need not list their words in the same order, so the lines are found by their
    // answer and not by index. NOW was solved and has to be fully shown; of OWN the hint opened
    // the first letter, which is cell 0.
    for (std::size_t i = 0; i < link.grid().lines().size(); ++i) {
        const auto& answer = link.grid().lines()[i].answer;
        const int line = static_cast<int>(i);
        if (answer == u"NOW") EXPECT_TRUE(link.grid().LineShown(line));
        if (answer == u"OWN") EXPECT_TRUE(link.grid().CellShown(line, 0));
    }
}

TEST_F(MainControllerTest, EverySpendIsCountedAndNothingIsSpentWithNothingHiddenOrTooFewGems) {
    MainController& main = Fresh();
    ASSERT_TRUE(main.RestartPuzzle(BoardKind::Crossword));
    main.HintClick();
    EXPECT_EQ(lines.back(), "notice not enough gems: 5 needed, 0 owned");
    // The pick box is too dear as well with nothing owned, so the two presses together must leave
    // the spent count at 0 and no pick waiting.
    main.PickBoxClick();
    EXPECT_EQ(Store().GetPlayerDataInt("gems_spent"), 0);
    EXPECT_FALSE(Store().GetPlayerDataBool("pick_pending"));

    Store().IncreaseFunds("coins", 20);
    main.HintClick();
    // On the crossword a hint costs 5 and a pick 8: 20 becomes 15, then 7, and 13 are counted as
    // spent. A second payment for the pick would show up in both numbers. The hint counter stays
    // at 1, as a pick is not a hint.
    EXPECT_EQ(Coins(), 15);
    main.PickBoxClick();
    main.PickBoxClick();  // on already: the toast, no second payment
    EXPECT_EQ(Coins(), 7);
    EXPECT_EQ(Store().GetPlayerDataInt("gems_spent"), 13);
    EXPECT_EQ(prefs->GetInt("numhint_used_0"), 1);

    // A bought pick survives a restart until a box is opened with it.
    MainController& later = Fresh();
    ASSERT_TRUE(later.RestartPuzzle(BoardKind::Crossword));
    EXPECT_TRUE(Store().GetPlayerDataBool("pick_pending"));
    // Clicking an open box must not use up the bought pick. The next click, on a hidden box, still
    // opens it and clears the pending flag.
    later.OnCellClick(0, 0);  // opened by the hint already
    EXPECT_EQ(lines.back(), "notice that box is open already");
    later.OnCellClick(1, 1);
    EXPECT_FALSE(Store().GetPlayerDataBool("pick_pending"));
    EXPECT_TRUE(later.grid().CellShown(1, 1));

    Solve(later);
    // Read after solving, because finishing the level pays its reward and would otherwise look
    // like a change made by the hint.
    const int balance = Coins();
    later.HintClick();
    // The two spaces are right: the mask between them is empty, and the cost after them is 0.
    EXPECT_EQ(lines.back(), "hint  0");  // nothing to reveal, free
    EXPECT_EQ(Coins(), balance);
}

TEST_F(MainControllerTest, OneGemTooFewForAHintOrThePickBoxOpensTheShopOverTheBoardAndChangesNothing) {
    // Each board has a dialog controller of its own, and both exist at once, so the test can tell
    // whether the shop opens over the board that was played or over the other one.
    DialogController* words = DialogCanvas::Create();
    DialogController* link = DialogCanvas::Create(DialogController::Board::WordLink, DialogCanvas::kSortingOrder + 1);
    // Lists the names of the dialogs held by a controller and skips empty entries, so that one
    // comparison shows both that the shop is there and that nothing else is.
    auto open = [](const DialogController* dialogs) {
        std::vector<std::string> names;
        for (const auto& dialog : dialogs->dialogs)
            if (dialog) names.emplace_back(DialogTypes::Name(dialog->dialogType));
        return names;
    };
    struct Case {
        const char* name;
        BoardKind board;
        void (MainController::*press)();
        DialogController* dialogs;  // the board's own
        DialogController* other;
        int cost;
    };
    // The pick box comes last for a reason: buying it leaves a pick pending, and a case after it
    // would fail the check that none is.
    for (const Case& c : {Case{"hint, words", BoardKind::Columns, &MainController::HintClick, words, link, 1},
                          Case{"hint, link", BoardKind::Crossword, &MainController::HintClick, link, words, 5},
                          Case{"pick box", BoardKind::Crossword, &MainController::PickBoxClick, link, words, 8}}) {
        SCOPED_TRACE(c.name);
        // Brings the balance to one below the price, whatever is left over. The cases before end
        // on 0, so this adds 0, then 4, then 7.
        Store().IncreaseFunds("coins", c.cost - 1 - Coins());
        MainController& main = Fresh();
        ASSERT_TRUE(main.RestartPuzzle(c.board));
        // A dialog in front gives way to the shop instead of keeping it out.
        c.dialogs->ShowDialog(DialogType::Ok);
        // The state is copied after the board has opened and before the press, so a difference
        // found below can come from the press alone.
        const auto grid = main.LevelLines();
        const int spent = Store().GetPlayerDataInt("gems_spent");
        const int hints = prefs->GetInt("numhint_used_0");
        writes = 0;

        (main.*c.press)();
        EXPECT_TRUE(c.dialogs->IsDialogShowing(DialogType::Shop));
        EXPECT_EQ(open(c.dialogs), std::vector<std::string>{"Shop"});
        EXPECT_FALSE(c.other->IsDialogShowing());
        EXPECT_EQ(Coins(), c.cost - 1);
        EXPECT_EQ(main.LevelLines(), grid);
        EXPECT_EQ(Store().GetPlayerDataInt("gems_spent"), spent);
        EXPECT_EQ(prefs->GetInt("numhint_used_0"), hints);
        EXPECT_FALSE(Store().GetPlayerDataBool("pick_pending"));
        EXPECT_EQ(writes, 0);

        // With the gem that was missing it is bought, and no shop comes.
        c.dialogs->CloseCurrentDialog();
        Store().IncreaseFunds("coins", 1);
        (main.*c.press)();
        EXPECT_EQ(Coins(), 0);
        EXPECT_FALSE(c.dialogs->IsDialogShowing());
        Advance(0.5);  // the closed dialogs are gone
    }
}

TEST_F(MainControllerTest, TheShopOverThePanelTakesTheWheelAndTheBackKeyClosesItWithoutAPause) {
    DialogController* dialogs = DialogCanvas::Create();
    PuzzleUIManager* ui = PuzzleUIManager::Create();
    ASSERT_TRUE(ui->Show(BoardKind::Columns));
    Advance(1.0);
    ui->CloseDialogs();  // how to play, on the first level
    // No gems are owned in this test, so the hint cannot be paid for and brings up the shop.
    ui->gameObject()->GetComponent<MainController>()->HintClick();
    ASSERT_TRUE(dialogs->IsDialogShowing(DialogType::Shop));

    // A wheel letter's centre on the screen (top left origin; the canvas has its origin in the middle, y up).
    std::optional<glm::vec2> letter;
    for (const auto& widget : engine::UiTree::VisibleWidgets())
        if (widget.name == "wheel.0") {
            // The canvas origin becomes the point 640, 360 of a 1280 by 720 screen, and y changes
            // its direction. A letter at (-100, 50) on the canvas is therefore pressed at (540,
            // 310).
            const glm::vec2 centre = widget.rect.min() + glm::vec2(widget.rect.width, widget.rect.height) * 0.5f;
            letter = glm::vec2(centre.x + 640.0f, 360.0f - centre.y);
        }
    ASSERT_TRUE(letter);
    auto& input = engine->GetInput();
    // Press and release fall into separate frames, so that the input is seen in both states.
    input.SetPointer(*letter, true);
    Advance(1.0 / 60);
    input.SetPointer(*letter, false);
    Advance(1.0 / 60);
    EXPECT_EQ(lines.back(), "notice a dialog covers the wheel: close it first");

    input.PressKey(engine::KeyCode::Escape);
    Advance(2.0 / 60);
    EXPECT_FALSE(dialogs->IsDialogShowing());
    EXPECT_FALSE(ui->DialogShowing());  // the press that closed the shop opened no pause
}

TEST_F(MainControllerTest, ExtraWordsAreStoredInOneWriteAndTheClaimPaysTargetTimesAward) {
    // The largest level: 8 answers among 82 valid words.
    Store().SetPlayerData("current_world", 4);
    Store().SetPlayerData("current_subworld", 4);
    Store().SetPlayerData("current_level", 56);
    MainController& main = Fresh();
    ASSERT_TRUE(main.RestartPuzzle(BoardKind::Columns));
    // The extras are the valid words that are not answers: 82 - 8 = 74.
    EXPECT_EQ(main.extraTotal(), 74);
    const std::string extra = "ere";
    writes = 0;
    main.CheckAnswer(extra);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Store().GetPlayerDataString("extra_words_40456"), extra + "|");
    EXPECT_EQ(Store().GetPlayerDataInt("extra_progress"), 1);
    EXPECT_EQ(Store().GetPlayerDataInt("total_extra_added"), 1);
    // A repeated extra word is recognised from the stored ones and must not bring the player
    // closer to a claim.
    main.CheckAnswer(extra);
    EXPECT_EQ(lines.back(), "word " + extra + " already");
    EXPECT_EQ(Store().GetPlayerDataInt("extra_progress"), 1);

    main.ClaimExtras();
    EXPECT_EQ(lines.back(), "notice 5 extra words make a claim, 1 found");
    // A claim takes 5 words and pays 5 times 2, which is 10 gems; 7 leaves 2 for the next claim.
    // The deduction and the payment share one write, so a kill cannot keep one without the other.
    Store().SetPlayerData("extra_progress", 7);
    writes = 0;
    main.ClaimExtras();
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(Store().GetPlayerDataInt("extra_progress"), 2);
    EXPECT_EQ(Coins(), 10);
    EXPECT_EQ(Store().GetPlayerDataInt("gems_earned"), 10);
}

TEST_F(MainControllerTest, APushedPuzzleIsABonusLevelThatPaysOnceAndLeavesThePositionAlone) {
    Queue({Pushed("A"), Pushed("B", "3")});
    MainController& main = Fresh();
    ASSERT_TRUE(main.RestartPuzzle(BoardKind::Crossword));
    EXPECT_EQ(main.bonusId(), "A");
    EXPECT_EQ(main.title(), "Bonus Level - 25 gems");
    EXPECT_EQ(main.reward(), 25);
    // A valid word that is no answer here, so it is stored as an extra under the pushed puzzle's
    // id and not under a built-in level.
    main.CheckAnswer("won");
    EXPECT_EQ(Store().GetPlayerDataString("extra_words_push_A"), "won|");
    // A board switch keeps it: it leaves the queue only with its payment.
    ASSERT_TRUE(main.RestartPuzzle(BoardKind::Columns));
    EXPECT_EQ(main.bonusId(), "A");
    Solve(main);
    EXPECT_EQ(Coins(), 25);
    // Solving the bonus pays 25 but leaves the built-in position at 0. Its entry leaves the queue,
    // while B keeps its place.
    EXPECT_EQ(Store().GetPlayerDataInt("current_level"), 0);
    EXPECT_EQ(nlohmann::json::parse(prefs->GetString("pushed_puzzle")), nlohmann::json::array({Pushed("B", "3")}));

    // Delivered again: it never plays or pays twice.
    Queue({Pushed("A"), Pushed("B", "3")});
    // A is in the queue again but was already paid, so it is passed over and B comes up. B adds 3
    // to the 25 from before, and after it the built-in sequence goes on where it stood.
    ASSERT_TRUE(main.GotoNextLevel());
    EXPECT_EQ(main.bonusId(), "B");
    Solve(main);
    EXPECT_EQ(Coins(), 28);
    ASSERT_TRUE(main.GotoNextLevel());
    EXPECT_FALSE(main.isBonus());
    EXPECT_EQ(main.title(), "Puzzle(0 - 0 - 1)");
    EXPECT_EQ(prefs->GetString("pushed_puzzle"), "[]");
}

TEST_F(MainControllerTest, AMalformedPushedPuzzleIsDroppedWithAWarningAndTheBuiltInLevelPlays) {
    nlohmann::json noText = Pushed("C");
    // A number instead of text, which makes the entry invalid even though 5 would be a fair
    // amount.
    noText["data"]["bonus_gem"] = 5;
    nlohmann::json blank = Pushed("E");
    // Nothing is left of this answer list once the blanks are trimmed, so there would be no board
    // to build.
    blank["data"]["answer"] = " | ";
    // Four entries, each broken in a different way. All have to go in one load, because a bad
    // entry left at the front would hold up the built-in level.
    Queue({Pushed("N", "-5"), noText, {{"data", {}}}, blank});
    MainController& main = Fresh();
    ASSERT_TRUE(main.RestartPuzzle(BoardKind::Columns));
    EXPECT_FALSE(main.isBonus());
    EXPECT_EQ(prefs->GetString("pushed_puzzle"), "[]");
    EXPECT_TRUE(log->Contains("Dropped pushed puzzle N"));
    EXPECT_TRUE(log->Contains("Dropped pushed puzzle E: it has no word to play"));
    EXPECT_EQ(Coins(), 0);
}

}  // namespace
}  // namespace lumi
