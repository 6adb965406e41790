/*
 * Pipes one line of conversation into the built program and checks where its log lines end up.
 * RunTurn sends stderr to a file in the data directory and hands back its text, and the test
 * repeats the turn with different flags over one config file that provokes a known warning. The
 * same warning and message are then looked for on stderr and in the log file.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One conversation turn through the program; returns its stderr.
std::string RunTurn(const std::filesystem::path& dir, const std::string& flags) {
    auto err = dir / "stderr.txt";
    std::string command = "echo hello | " + std::string(LUMI_EXECUTABLE) + " --data-dir " + dir.string() +
                          " --headless --quit-after 20 " + flags + " >/dev/null 2>" + err.string();
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(err);
}

TEST(LogOutputTest, StderrShowsWarningsByDefaultMessagesWithVerboseAndTheLogFileGetsEveryLineTimed) {
    lumi::testing::TempDir dir;
    // An unknown key: a warning that every run logs.
    std::ofstream(dir.path() / "lumi.toml") << "[cloud]\nshade = 1\n";
    const std::string warning =
        "[warning] config file " + (dir.path() / "lumi.toml").string() + " line 2: unknown key cloud.shade is ignored";
    const std::string message = "[message] Response From Server - ";

    auto quiet = RunTurn(dir.path(), "--log-file " + (dir.path() / "lumi.log").string());
    EXPECT_NE(quiet.find(warning), std::string::npos) << quiet;
    EXPECT_EQ(quiet.find("[message]"), std::string::npos) << quiet;

    auto log = ReadFile(dir.path() / "lumi.log");
    EXPECT_NE(log.find(warning), std::string::npos) << log;
    EXPECT_NE(log.find(message), std::string::npos) << log;
    // regex_match must cover the whole line, so a line without its own timestamp and level fails.
    const std::regex timed(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[(message|warning|error)\] .*)");
    std::istringstream lines(log);
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count) EXPECT_TRUE(std::regex_match(line, timed)) << line;
    // Without this an empty log would pass, since the loop would have nothing to check.
    EXPECT_GT(count, 5);

    for (auto flag : {"-v", "--verbose"}) {
        auto verbose = RunTurn(dir.path(), flag);
        EXPECT_NE(verbose.find(message), std::string::npos) << verbose;
        EXPECT_NE(verbose.find(warning), std::string::npos) << verbose;
    }
}

}  // namespace
