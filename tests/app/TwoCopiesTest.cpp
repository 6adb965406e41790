#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>

namespace {

struct Run {
    std::string output;
    int exitCode = -1;
};

// Runs lumi with `args` (stdout and stderr together); `input` is a shell command feeding stdin.
Run RunLumi(const std::string& args, const std::string& input) {
    std::string command = input + " | " + std::string(LUMI_EXECUTABLE) + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    Run run;
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe)) run.output += buffer.data();
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Two copies on one data dir would each save over the other's gems: the second one stops at
// once, naming the dir and the copy that has it, and leaves the first one's data alone.
TEST(TwoCopiesTest, ASecondCopyOnTheSameDataDirExitsNamingTheFirst) {
    lumi::testing::TempDir dir;
    const std::string base = "--data-dir " + dir.path().string() + " --headless";
    auto first = std::async(std::launch::async, [&] { return RunLumi(base + " --quit-after 4", "sleep 5"); });

    const auto lockFile = dir.path() / "lumi.lock";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::string pid;
    while (std::chrono::steady_clock::now() < deadline && (pid = ReadFile(lockFile)).empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (!pid.empty() && pid.back() == '\n') pid.pop_back();
    ASSERT_FALSE(pid.empty()) << "the first copy never took the lock";

    auto second = RunLumi(base + " --quit-after 1", "true");
    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_NE(second.output.find(dir.path().string()), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("pid " + pid), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("[scene]"), std::string::npos) << "the second copy started: " << second.output;

    auto done = first.get();
    EXPECT_EQ(done.exitCode, 0) << done.output;
    // Free again once the first has quit.
    EXPECT_EQ(RunLumi(base + " --quit-after 0", "true").exitCode, 0);
}

}  // namespace
