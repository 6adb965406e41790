#include "app/LumiProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::string LastConnectTime(const std::filesystem::path& dir) {
    std::string command = std::string(LUMI_EXECUTABLE) + " --data-dir " + dir.string() + " --dump-prefs 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    std::array<char, 4096> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
    auto dump = nlohmann::json::parse(out, nullptr, false);
    if (dump.is_discarded() || !dump["data"].is_object()) return "";
    return dump["data"]["Player"].value("LastConnectTime", "");
}

using Process = LumiProcess;

// A reader that stopped reading (a paused pager, a terminal held by Ctrl-S) leaves the frame
// blocked in a write to stdout; the signal must still end the app cleanly and quickly.
TEST(StopSignalTest, SignalWhileAFrameIsBlockedOnOutputQuitsWithinASecondThroughTheQuitSequence) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        lumi::testing::TempDir dir;
        // A first launch leaves a LastConnectTime; the quit of the second must replace it.
        std::string first = std::string(LUMI_EXECUTABLE) + " --data-dir " + dir.path().string() +
                            " --headless --quit-after 0.2 </dev/null >/dev/null 2>&1";
        ASSERT_EQ(std::system(first.c_str()), 0);
        const std::string before = LastConnectTime(dir.path());
        ASSERT_FALSE(before.empty());
        Process lumi(dir.path());
        ASSERT_GT(lumi.pid, 0);
        // Each unknown command prints a notice line: far more than a pipe holds.
        std::string lines;
        for (int i = 0; i < 3000; ++i) lines += "/no-such-command\n";
        for (std::size_t sent = 0; sent < lines.size();) {
            ssize_t n = write(lumi.input, lines.data() + sent, lines.size() - sent);
            ASSERT_GT(n, 0);
            sent += static_cast<std::size_t>(n);
        }
        // Blocked once the pipe is full and stays full.
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        int queued = 0, previous = -1;
        while (Clock::now() < deadline) {
            ioctl(lumi.output, FIONREAD, &queued);
            if (queued >= 32768 && queued == previous) break;
            previous = queued;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        // A pipe holds 64 KB less what long lines leave unused at the end of each page.
        ASSERT_GE(queued, 32768) << "lumi never filled its output";
        // LastConnectTime has seconds: the one the quit writes must differ from the first's.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));

        const auto sentAt = Clock::now();
        ASSERT_EQ(kill(lumi.pid, signal), 0);
        auto status = lumi.WaitFor(std::chrono::seconds(5));
        ASSERT_TRUE(status) << "still running 5 s after the signal";
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sentAt);
        EXPECT_LT(took.count(), 1000);
        ASSERT_TRUE(WIFEXITED(*status));
        EXPECT_EQ(WEXITSTATUS(*status), 0) << "ended without the quit sequence";
        const std::string after = LastConnectTime(dir.path());
        EXPECT_FALSE(after.empty());
        EXPECT_NE(after, before);
    }
}

}  // namespace
