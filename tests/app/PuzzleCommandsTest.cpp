/*
 * Plays the letter puzzle through terminal commands, taps and swipes, and checks the printed
 * results, the rewards and what is stored. The fixture tests run the app in process: they enter
 * the house first, then find letters and boxes by parsing the /screen listing, so the input lands
 * where the screen says they are. The kill test runs the separate program three times over one
 * data directory and ends it abruptly, to show that progress and payments are stored by the time
 * their lines are printed.
 */
#include "app/InjectedAppFixture.h"
#include "app/LumiProcess.h"
#include "app/VirtualScreen.h"
#include "core/PushedPuzzleArrived.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/store/PlayerDataStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace {

class PuzzleCommandsTest : public InjectedAppFixture {
protected:
    void EnterHouse() {
        Run("/play");
        // Waits for the scene alone, so the house's chat need not be open yet when this returns.
        ASSERT_TRUE(StepUntil([&] { return Printed("[scene] U_ElfHouse"); }));
    }
    // Queues one pushed puzzle of the letters "own" as the push client does, and tells of it;
    // returns what was printed meanwhile.
    std::string Push(const std::string& id, const std::string& gems) {
        // "won" is a valid word but not an answer, so it counts as an extra, while "own" and "now"
        // are enough to solve the puzzle. The spaces around the word are part of the test data.
        const nlohmann::json data = {
            {"word", " own "}, {"answer", "own|now"}, {"valid_word", "own|now|won"}, {"bonus_gem", gems}};
        // The event carries just the id, so the puzzle has to be in the prefs before it is raised.
        // The braces make an array holding one object.
        app->Services().prefs->SetString("pushed_puzzle", nlohmann::json::array({{{"id", id}, {"data", data}}}).dump());
        // Only what is printed before Raise returns is handed back, so a caller sees what happened
        // at once and nothing that takes later frames.
        const std::size_t from = output.str().size();
        app->Engine().Events().Raise(lumi::PushedPuzzleArrived{id});
        return output.str().substr(from);
    }
    // Each wheel letter's centre, from what /screen lists.
    std::map<char, std::pair<int, int>> Letters() {
        std::map<char, std::pair<int, int>> letters;
        // The groups are index, x, y, width, height and letter. A line ending in wheel.0 100 200
        // 60 40 "O" gives the centre 100 + 60 / 2 = 130 and 200 + 40 / 2 = 220.
        const std::regex line(R"re(\[screen\] letter wheel\.(\d+) (\d+) (\d+) (\d+) (\d+) "(.)")re");
        std::istringstream in(Run("/screen"));
        for (std::string text; std::getline(in, text);) {
            std::smatch m;
            // The map is keyed by the letter as shown, so of two equal letters the later one would
            // remain. The words used here have no repeats.
            if (std::regex_match(text, m, line))
                letters[m[6].str()[0]] = {std::stoi(m[2]) + std::stoi(m[4]) / 2, std::stoi(m[3]) + std::stoi(m[5]) / 2};
        }
        return letters;
    }
    // `ms` 0: the whole path in one go, which still passes through every letter.
    void Swipe(const std::string& word, std::optional<int> ms = std::nullopt) {
        // Read anew for each swipe, so the path follows the letters wherever they are now.
        const auto letters = Letters();
        std::string command = "/swipe";
        for (char c : word) {
            // The wheel shows capitals while words are given in lower case. A letter that is not
            // on the wheel makes at() throw, which fails the test.
            const auto& at = letters.at(static_cast<char>(std::toupper(c)));
            command += " " + std::to_string(at.first) + " " + std::to_string(at.second);
        }
        // Coordinates come in pairs, so the duration is the odd number at the end.
        if (ms) command += " " + std::to_string(*ms);
        // Matches any verdict on the word; callers check whether it was found, extra or wrong. The
        // search starts at the current end of the output, so an earlier try does not count.
        const std::string expected = "[word] " + word + " ";
        const std::size_t from = output.str().size();
        Run(command);
        ASSERT_TRUE(StepUntil([&] { return output.str().find(expected, from) != std::string::npos; })) << command;
    }
};

TEST_F(PuzzleCommandsTest, ANewUserSolvesTheFirstLevelBySwipingTheLettersTheScreenShows) {
    EXPECT_EQ(Run("/puzzle"), "[notice] the puzzle is in the house: /play first\n");
    EnterHouse();
    // The puzzle takes the front of the house's panels, as its footer button would.
    EXPECT_EQ(Run("/puzzle"), "[menu] open puzzle\n[puzzle] level 1 board words \"Puzzle(0 - 0 - 1)\"\n");
    // How to play comes up on the first level; it takes the wheel until it is closed.
    app->Advance(0.6);
    ASSERT_NE(Run("/screen").find("Button CloseButton"), std::string::npos);
    // The letters are still listed while the dialog covers them, which gives the tap a place that
    // would otherwise hit the wheel.
    const auto covered = Letters().at('O');
    Run("/tap " + std::to_string(covered.first) + " " + std::to_string(covered.second));
    ASSERT_TRUE(StepUntil([&] { return Printed("[notice] a dialog covers the wheel: close it first\n"); }));
    Run("/press CloseButton");
    Frames(3);
    const std::string screen = Run("/screen");
    for (const char* button : {"puzzle.hint", "puzzle.shuffle", "puzzle.board", "puzzle.extra", "puzzle.close"})
        EXPECT_NE(screen.find(std::string("Button ") + button + " "), std::string::npos) << button;
    ASSERT_EQ(Letters().size(), 3u);

    EXPECT_EQ(Run("/word xyz"), "[word] xyz wrong\n");
    Swipe("now");
    EXPECT_TRUE(Printed("[word] now found"));
    Swipe("own", 0);
    const std::string level = Run("/level");
    EXPECT_NE(level.find("[level] 1 board words letters "), std::string::npos) << level;
    // "now" and "own" make two of the three answers, so the level is still open until "won" below.
    EXPECT_NE(level.find(" found 2/3 extra 0/0 reward 10\n"), std::string::npos) << level;
    Swipe("won");
    EXPECT_TRUE(Printed("[word] won found\n[puzzle] solved 1 reward 10\n[gems] +10 -> 10\n")) << output.str();
    app->Advance(1.2);
    EXPECT_NE(Run("/screen").find("Button puzzle.next"), std::string::npos);
    EXPECT_EQ(Run("/next"), "[puzzle] level 2 board words \"Puzzle(0 - 0 - 2)\"\n");
    EXPECT_EQ(Run("/board"), "[puzzle] level 2 board link \"Puzzle(0 - 0 - 2)\"\n");
    EXPECT_EQ(Run("/close"), "[music] stopped\n[puzzle] closed\n[menu] closed puzzle\n");
    EXPECT_EQ(Run("/level"), "[notice] the puzzle is not open: /puzzle\n");
    // The last board used comes back.
    EXPECT_EQ(Run("/puzzle"), "[menu] open link-puzzle\n[puzzle] level 2 board link \"Puzzle(0 - 0 - 2)\"\n");
}

TEST_F(PuzzleCommandsTest, ThePickBoxOpensTheTappedBoxAndTheBackKeyPauses) {
    EnterHouse();
    app->Services().store->IncreaseFunds("coins", 20);
    Run("/puzzle link");
    app->Advance(0.6);
    Run("/press CloseButton");
    Frames(2);
    // The 20 coins added above less the cost of 8 leave 12.
    EXPECT_EQ(Run("/pick"), "[pick] on cost 8 -> 12\n");
    EXPECT_EQ(Run("/pick"), "[pick] already on: tap a box to open it\n");
    const std::regex box(R"re(\[screen\] Image grid\.0 (\d+) (\d+) (\d+) (\d+) )re");
    std::smatch m;
    // Kept in a named string because the match refers into it and is read further down.
    const std::string screen = Run("/screen");
    ASSERT_TRUE(std::regex_search(screen, m, box)) << screen;
    const std::size_t from = output.str().size();
    Run("/tap " + std::to_string(std::stoi(m[1]) + std::stoi(m[3]) / 2) + " " +
        std::to_string(std::stoi(m[2]) + std::stoi(m[4]) / 2));
    ASSERT_TRUE(StepUntil([&] { return output.str().find("[pick] opened 1 1 ", from) != std::string::npos; }));
    // One opened box uses up the pick, so a second box needs another /pick.
    EXPECT_EQ(Run("/pick 1 1"), "[notice] the pick box is off: /pick first\n");
    // Still 8, so the repeated /pick cost nothing.
    EXPECT_EQ(app->Services().store->GetPlayerDataInt("gems_spent"), 8);

    auto& screenInput = lumi::VirtualScreen::Current();
    screenInput.Key(lumi::engine::KeyCode::Escape, true);
    screenInput.Key(lumi::engine::KeyCode::Escape, false);
    Frames(2);
    EXPECT_NE(Run("/screen").find("Button puzzle.pause.quit"), std::string::npos);
    // The back key again: the pause closes through its own button and stays closed.
    screenInput.Key(lumi::engine::KeyCode::Escape, true);
    screenInput.Key(lumi::engine::KeyCode::Escape, false);
    Frames(3);
    EXPECT_EQ(Run("/screen").find("puzzle.pause"), std::string::npos);
}

TEST_F(PuzzleCommandsTest, APushedPuzzleOpensAtOnceInTheHouseAsABonusLevel) {
    EnterHouse();
    EXPECT_EQ(Push("n-1", "25"),
              "[push] puzzle received n-1\n[menu] open puzzle\n[puzzle] bonus n-1 board words \"Bonus Level - 25 gems\"\n");
    EXPECT_EQ(Run("/word won"), "[word] won extra\n");
    Run("/word own");
    // Both answers are now in, so the bonus pays its 25 gems to a player who had none. The extra
    // word was not needed.
    EXPECT_EQ(Run("/word now"), "[word] now found\n[puzzle] solved bonus n-1 reward 25\n[gems] +25 -> 25\n");
    // Next goes back to the built-in level the bonus left where it was.
    EXPECT_EQ(Run("/next"), "[puzzle] level 1 board words \"Puzzle(0 - 0 - 1)\"\n");
}

TEST_F(PuzzleCommandsTest, APuzzlePushedInTheMenuWaitsForTheHouse) {
    EXPECT_EQ(Push("m-2", "0"), "[push] puzzle received m-2\n");
    EnterHouse();
    // The scene is loaded but the waiting puzzle does not open in the same moment; it does within
    // the next 1.1 seconds.
    EXPECT_FALSE(Printed("[puzzle] bonus"));
    app->Advance(1.1);
    EXPECT_TRUE(Printed("[menu] open puzzle\n[puzzle] bonus m-2 board words \"Bonus Level - 0 gems\"\n"))
        << output.str();
}

// Files count from 0 and the game from 1, so Answers(0) belongs to level 1. A list such as
// "own|now" splits into two words; a missing file makes the parse throw.
std::vector<std::string> Answers(int level) {
    std::ifstream in(std::string(LUMI_SOURCE_DIR) + "/resources/levels/World_0/SubWorld_0/Level_" +
                     std::to_string(level) + ".json");
    const auto record = nlohmann::json::parse(in);
    std::vector<std::string> words;
    std::istringstream list(record["answers"].get<std::string>());
    for (std::string word; std::getline(list, word, '|');) words.push_back(word);
    return words;
}

TEST(PuzzleKillTest, AKillRightAfterASolveOrAHintLosesNothingAndPaysNothingTwice) {
    lumi::testing::TempDir dir;
    {
        LumiProcess lumi(dir.path());
        lumi.Send("/play");
        ASSERT_TRUE(lumi.ReadUntil("[scene] U_ElfHouse"));
        lumi.Send("/puzzle");
        for (const std::string& word : Answers(0)) lumi.Send("/word " + word);
        // The kill comes only once the line is printed, so whatever the line announces must
        // already be stored.
        ASSERT_TRUE(lumi.ReadUntil("[puzzle] solved 1 reward 10\n"));
        lumi.Kill();
    }
    std::string hinted;
    {
        LumiProcess lumi(dir.path());
        lumi.Send("/play");
        ASSERT_TRUE(lumi.ReadUntil("[scene] U_ElfHouse"));
        lumi.Send("/puzzle");
        ASSERT_TRUE(lumi.ReadUntil("[puzzle] level 2 board words"));
        lumi.Send("/word " + Answers(1)[0]);
        lumi.Send("/hint");
        // The 10 gems of the first run less 1 for the hint leave 9, which also shows that the
        // reward outlived the kill.
        ASSERT_TRUE(lumi.ReadUntil(" cost 1 -> 9\n")) << lumi.seen;
        const std::size_t at = lumi.seen.find("[hint] ");
        // "[hint] " has 7 characters, and the text up to the next space is kept. With the line
        // found at 100 and that space at 110, this takes 110 - 100 - 7 = 3 characters from 107.
        hinted = lumi.seen.substr(at + 7, lumi.seen.find(' ', at + 7) - at - 7);
        lumi.Kill();
    }
    LumiProcess lumi(dir.path());
    lumi.Send("/play");
    ASSERT_TRUE(lumi.ReadUntil("[scene] U_ElfHouse"));
    lumi.Send("/puzzle");
    lumi.Send("/level");
    ASSERT_TRUE(lumi.ReadUntil("[level] 2 board words")) << lumi.seen;
    // The level's lines follow its head: one found word and the hinted letter are back.
    EXPECT_TRUE(lumi.ReadUntil(" found 1/")) << lumi.seen;
    EXPECT_TRUE(lumi.ReadUntil("[grid] " + hinted + "\n")) << lumi.seen;
    lumi.Send("/quit");
    lumi.Kill();
    const auto dump = nlohmann::json::parse(lumi::LumiApp::DumpPrefs(dir.path()));
    // One reward of 10 less one hint of 1. A reward paid twice would show as 20 earned, and a lost
    // hint payment as 10 coins left.
    EXPECT_EQ(dump["data"]["Currency"]["coins"], 9);
    EXPECT_EQ(dump["data"]["Player"]["gems_earned"], 10);
    EXPECT_EQ(dump["data"]["Player"]["gems_spent"], 1);
}

}  // namespace
