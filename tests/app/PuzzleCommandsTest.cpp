#include "app/InjectedAppFixture.h"
#include "core/PushedPuzzleArrived.h"
#include "platform/prefs/DevicePrefs.h"
#include "support/TempDir.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>

namespace {

using Clock = std::chrono::steady_clock;

class PuzzleCommandsTest : public InjectedAppFixture {
protected:
    void EnterHouse() {
        Run("/play");
        ASSERT_TRUE(StepUntil([&] { return Printed("[scene] U_ElfHouse"); }));
    }
    // Each wheel letter's centre, from what /screen lists.
    std::map<char, std::pair<int, int>> Letters() {
        std::map<char, std::pair<int, int>> letters;
        const std::regex line(R"re(\[screen\] letter wheel\.(\d+) (\d+) (\d+) (\d+) (\d+) "(.)")re");
        std::istringstream in(Run("/screen"));
        for (std::string text; std::getline(in, text);) {
            std::smatch m;
            if (std::regex_match(text, m, line))
                letters[m[6].str()[0]] = {std::stoi(m[2]) + std::stoi(m[4]) / 2, std::stoi(m[3]) + std::stoi(m[5]) / 2};
        }
        return letters;
    }
    // `ms` 0: the whole path in one go, which still passes through every letter.
    void Swipe(const std::string& word, std::optional<int> ms = std::nullopt) {
        const auto letters = Letters();
        std::string command = "/swipe";
        for (char c : word) {
            const auto& at = letters.at(static_cast<char>(std::toupper(c)));
            command += " " + std::to_string(at.first) + " " + std::to_string(at.second);
        }
        if (ms) command += " " + std::to_string(*ms);
        const std::string expected = "[word] " + word + " ";
        const std::size_t from = output.str().size();
        Run(command);
        ASSERT_TRUE(StepUntil([&] { return output.str().find(expected, from) != std::string::npos; })) << command;
    }
};

TEST_F(PuzzleCommandsTest, ANewUserSolvesTheFirstLevelBySwipingTheLettersTheScreenShows) {
    EXPECT_EQ(Run("/puzzle"), "[notice] the puzzle is in the house: /play first\n");
    EnterHouse();
    EXPECT_EQ(Run("/puzzle"), "[puzzle] level 1 board words \"Puzzle(0 - 0 - 1)\"\n");
    // How to play comes up on the first level; it takes the wheel until it is closed.
    app->Advance(0.6);
    ASSERT_NE(Run("/screen").find("Button CloseButton"), std::string::npos);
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
    EXPECT_NE(level.find(" found 2/3 extra 0/0 reward 10\n"), std::string::npos) << level;
    Swipe("won");
    EXPECT_TRUE(Printed("[word] won found\n[puzzle] solved 1 reward 10\n[gems] +10 -> 10\n")) << output.str();
    app->Advance(1.2);
    EXPECT_NE(Run("/screen").find("Button puzzle.next"), std::string::npos);
    EXPECT_EQ(Run("/next"), "[puzzle] level 2 board words \"Puzzle(0 - 0 - 2)\"\n");
    EXPECT_EQ(Run("/board"), "[puzzle] level 2 board link \"Puzzle(0 - 0 - 2)\"\n");
    EXPECT_EQ(Run("/close"), "[puzzle] closed\n");
    EXPECT_EQ(Run("/level"), "[notice] the puzzle is not open: /puzzle\n");
    // The last board used comes back.
    EXPECT_EQ(Run("/puzzle"), "[puzzle] level 2 board link \"Puzzle(0 - 0 - 2)\"\n");
}

TEST_F(PuzzleCommandsTest, APushedPuzzleOpensAtOnceInTheHouseAsABonusLevel) {
    EnterHouse();
    const nlohmann::json queue = nlohmann::json::array(
        {{{"id", "n-1"},
          {"data", {{"word", " own "}, {"answer", "own|now"}, {"valid_word", "own|now|won"}, {"bonus_gem", "25"}}}}});
    app->Services().prefs->SetString("pushed_puzzle", queue.dump());
    const std::size_t from = output.str().size();
    app->Engine().Events().Raise(lumi::PushedPuzzleArrived{"n-1"});
    EXPECT_EQ(output.str().substr(from), "[puzzle] bonus n-1 board words \"Bonus Level - 25 gems\"\n");
    EXPECT_EQ(Run("/word won"), "[word] won extra\n");
    Run("/word own");
    EXPECT_EQ(Run("/word now"), "[word] now found\n[puzzle] solved bonus n-1 reward 25\n[gems] +25 -> 25\n");
    // Next goes back to the built-in level the bonus left where it was.
    EXPECT_EQ(Run("/next"), "[puzzle] level 1 board words \"Puzzle(0 - 0 - 1)\"\n");
}

TEST_F(PuzzleCommandsTest, APuzzlePushedInTheMenuWaitsForTheHouse) {
    const nlohmann::json queue = nlohmann::json::array(
        {{{"id", "m-2"},
          {"data", {{"word", "own"}, {"answer", "own|now"}, {"valid_word", "own|now"}, {"bonus_gem", "0"}}}}});
    app->Services().prefs->SetString("pushed_puzzle", queue.dump());
    const std::size_t from = output.str().size();
    app->Engine().Events().Raise(lumi::PushedPuzzleArrived{"m-2"});
    EXPECT_EQ(output.str().substr(from), "");
    EnterHouse();
    EXPECT_FALSE(Printed("[puzzle] bonus"));
    app->Advance(1.1);
    EXPECT_TRUE(Printed("[scene] U_ElfHouse\n[puzzle] bonus m-2 board words \"Bonus Level - 0 gems\"\n")) << output.str();
}

// lumi run as a user runs it, with stdin and stdout on pipes.
struct Child {
    pid_t pid = -1;
    int input = -1, output = -1;
    std::string seen;

    explicit Child(const std::filesystem::path& dir) {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            for (int fd : {in[0], in[1], out[0], out[1], null}) close(fd);
            execl(LUMI_EXECUTABLE, LUMI_EXECUTABLE, "--data-dir", dir.c_str(), "--headless",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input = in[1];
        output = out[0];
    }
    ~Child() {
        Kill();
        if (input >= 0) close(input);
        if (output >= 0) close(output);
    }
    void Send(const std::string& line) {
        const std::string text = line + "\n";
        ASSERT_EQ(write(input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // Reads until `text` has been printed; false when 30 s pass first.
    bool WaitFor(const std::string& text) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (seen.find(text) == std::string::npos) {
            if (Clock::now() > deadline) return false;
            pollfd ready{output, POLLIN, 0};
            if (poll(&ready, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(output, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    void Kill() {
        if (pid <= 0) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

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
        Child lumi(dir.path());
        lumi.Send("/play");
        ASSERT_TRUE(lumi.WaitFor("[scene] U_ElfHouse"));
        lumi.Send("/puzzle");
        for (const std::string& word : Answers(0)) lumi.Send("/word " + word);
        ASSERT_TRUE(lumi.WaitFor("[puzzle] solved 1 reward 10\n"));
        lumi.Kill();
    }
    std::string hinted;
    {
        Child lumi(dir.path());
        lumi.Send("/play");
        ASSERT_TRUE(lumi.WaitFor("[scene] U_ElfHouse"));
        lumi.Send("/puzzle");
        ASSERT_TRUE(lumi.WaitFor("[puzzle] level 2 board words"));
        lumi.Send("/word " + Answers(1)[0]);
        lumi.Send("/hint");
        ASSERT_TRUE(lumi.WaitFor(" cost 1 -> 9\n")) << lumi.seen;
        const std::size_t at = lumi.seen.find("[hint] ");
        hinted = lumi.seen.substr(at + 7, lumi.seen.find(' ', at + 7) - at - 7);
        lumi.Kill();
    }
    Child lumi(dir.path());
    lumi.Send("/play");
    ASSERT_TRUE(lumi.WaitFor("[scene] U_ElfHouse"));
    lumi.Send("/puzzle");
    lumi.Send("/level");
    ASSERT_TRUE(lumi.WaitFor("[level] 2 board words")) << lumi.seen;
    ASSERT_TRUE(lumi.WaitFor(" reward 10\n"));
    EXPECT_NE(lumi.seen.find(" found 1/"), std::string::npos) << lumi.seen;
    EXPECT_NE(lumi.seen.find("[grid] " + hinted + "\n"), std::string::npos) << lumi.seen;
    lumi.Send("/quit");
    lumi.Kill();
    const auto dump = nlohmann::json::parse(lumi::LumiApp::DumpPrefs(dir.path()));
    EXPECT_EQ(dump["data"]["Currency"]["coins"], 9);
    EXPECT_EQ(dump["data"]["Player"]["gems_earned"], 10);
    EXPECT_EQ(dump["data"]["Player"]["gems_spent"], 1);
}

}  // namespace
