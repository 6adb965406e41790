/*
 * Installs the build with CMake into a temporary folder, moves that copy elsewhere and runs its
 * programs through a shell, checking exit codes and output. SetUp does this anew for each test, so
 * a test may delete resources from its copy without disturbing the others. Run and Lumi only build
 * command lines, to which the tests add arguments, environment settings and input. Shell then runs
 * the line and returns what it printed and how it ended.
 */
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// The -1 remains when no process could be started, and also stands for one that did not exit
// normally, so it cannot be taken for a real exit code.
struct Outcome {
    std::string output;  // stdout and stderr
    int exitCode = -1;
};

// Runs a shell command line, stdout and stderr together.
Outcome Shell(const std::string& command) {
    // Added at the end of the line, the redirection applies to the last program of a pipeline,
    // which is the one under test.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    Outcome outcome;
    if (!pipe) return outcome;
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) outcome.output += buffer.data();
    // Comes after the output has been read to its end, since closing the pipe earlier could cut
    // off a program that is still writing. The status is an encoded value, from which the macros
    // below take the exit code.
    const int status = pclose(pipe);
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Installed into one prefix, then moved: the programs must find their resources beside themselves.
class InstallTest : public ::testing::Test {
protected:
    // Renaming leaves nothing at the path given to the install, so a program that remembered that
    // path would fail to find its resources. A failed install stops here and the test body is not
    // run.
    void SetUp() override {
        const fs::path first = dir.path() / "first";
        const Outcome install = Shell(std::string(LUMI_CMAKE_COMMAND) + " --install " + Quoted(LUMI_BUILD_DIR) +
                                      " --prefix " + Quoted(first));
        ASSERT_EQ(install.exitCode, 0) << install.output;
        fs::rename(first, prefix);
        fs::create_directories(data);
    }
    // A bounded run: a program that hangs fails the test instead of stalling the suite.
    std::string Run(const char* program) const { return "timeout 60 " + Quoted(prefix / "bin" / program); }
    // The quotes and the leading timeout make this a shell command line, not a path. On a hang
    // timeout returns 124, which differs from every code the tests expect.
    std::string Lumi() const { return Run("lumi") + " --headless --data-dir " + Quoted(data); }

    // Must stay declared before the two paths: members are initialised in the order of their
    // declaration, and both are built from this directory.
    lumi::testing::TempDir dir;
    const fs::path prefix = dir.path() / "moved";
    const fs::path data = dir.path() / "data";
};

TEST_F(InstallTest, LaysOutTheProgramsAndTheResources) {
    for (const char* program : {"lumi", "lumi-server", "lumi-crossword"})
        EXPECT_TRUE(fs::is_regular_file(prefix / "bin" / program)) << program;
    for (const char* file : {"avatar/animations.json", "scenes/U_ElfHouse.json", "server/10-hello.rules"})
        EXPECT_TRUE(fs::is_regular_file(prefix / "share/lumi" / file)) << file;
}

// The variable is removed from the environment, so that a setting on the machine running the test
// cannot stand in for the copy's own resources.
TEST_F(InstallTest, TheMovedCopyHoldsAConversation) {
    // End of input quits once the line is answered.
    const Outcome run = Shell("printf 'hello\\n' | env -u LUMI_RESOURCES " + Lumi());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const auto you = run.output.find("[chat] You: hello\n");
    ASSERT_NE(you, std::string::npos) << run.output;
    // Searched from the user's line onwards, because a greeting printed before it would otherwise
    // pass for the answer.
    EXPECT_NE(run.output.find("[chat] Lumi: ", you), std::string::npos) << run.output;
}

TEST_F(InstallTest, AMissingOrIncompleteResourcesFolderStopsWithExitTwoNamingIt) {
    // Holds an avatar folder but no file in it, so the check has to look for the files themselves
    // and not just for the folders.
    const fs::path empty = data / "empty";
    fs::create_directories(empty / "avatar");
    struct Case {
        std::string how;
        std::string named;
        std::string lacks;
    };
    // The last case points one level too high: the resources are in share/lumi, not in share.
    const Case cases[] = {
        {"--resources " + Quoted(data / "missing"), (data / "missing").string(), "does not exist"},
        {"--resources " + Quoted(empty), empty.string(), "lacks avatar/animations.json"},
        {"--resources " + Quoted(prefix / "share"), (prefix / "share").string(), "lacks avatar/animations.json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        // Quitting after 0 seconds with no input keeps the run short even if the folder were
        // wrongly accepted.
        const Outcome run = Shell(Lumi() + " --quit-after 0 " + c.how + " </dev/null");
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
        EXPECT_NE(run.output.find(c.lacks), std::string::npos) << run.output;
        // No scene may have been announced: the folder is refused before the app gets going.
        EXPECT_EQ(run.output.find("[scene]"), std::string::npos) << run.output;
    }
    // The variable is the next place looked at, and is held to the same check.
    const Outcome fromVariable = Shell("LUMI_RESOURCES=" + Quoted(empty) + " " + Lumi() + " --quit-after 0 </dev/null");
    EXPECT_EQ(fromVariable.exitCode, 2) << fromVariable.output;
    EXPECT_NE(fromVariable.output.find(empty.string() + " (LUMI_RESOURCES)"), std::string::npos) << fromVariable.output;
    // --resources wins over the variable.
    const Outcome given = Shell("LUMI_RESOURCES=" + Quoted(empty) + " " + Lumi() + " --quit-after 0 --resources " +
                                Quoted(prefix / "share/lumi") + " </dev/null");
    EXPECT_EQ(given.exitCode, 0) << given.output;
    EXPECT_NE(given.output.find("[scene] Menu"), std::string::npos) << given.output;
}

// The programs look beside themselves, not in the source tree they were built from.
TEST_F(InstallTest, ABrokenInstalledCopyIsAnErrorNamingIt) {
    const fs::path share = prefix / "share" / "lumi";
    fs::remove(share / "scenes" / "U_ElfHouse.json");
    const Outcome lumi = Shell("env -u LUMI_RESOURCES " + Lumi() + " --quit-after 0 </dev/null");
    EXPECT_EQ(lumi.exitCode, 2) << lumi.output;
    EXPECT_NE(lumi.output.find(share.string() + " (beside the program) lacks scenes/U_ElfHouse.json"),
              std::string::npos)
        << lumi.output;

    std::vector<fs::path> rules;
    // The paths are collected first and removed afterwards, as deleting files during the iteration
    // leaves it unspecified which entries the iterator still visits.
    for (const auto& entry : fs::directory_iterator(share / "server")) rules.push_back(entry.path());
    for (const auto& file : rules) fs::remove(file);
    // Port 0 lets the system pick free ports, so a server already running on the machine cannot be
    // the cause of the failure.
    const Outcome server =
        Shell(Run("lumi-server") + " --http 127.0.0.1:0 --raw 127.0.0.1:0 --db " + Quoted(data / "s.sqlite3"));
    // The server reports its missing rules with 1, unlike the app, which uses 2 for bad resources.
    EXPECT_EQ(server.exitCode, 1) << server.output;
    EXPECT_NE(server.output.find((share / "server").string() + ": no .rules file"), std::string::npos) << server.output;
}

}  // namespace
