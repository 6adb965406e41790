/*
 * Checks the installed terminal commands against the help list in process, then drives the real
 * executable through a pseudo-terminal to test line editing and history. The help test compares
 * the two sets of names in both directions and reads the printed text from a string stream. The
 * terminal test types raw key bytes and waits on output that accumulates for the life of the
 * session, so each wait counts appearances since the start, not since the last key.
 */
#include "app/LumiApp.h"
#include "app/RenderCommands.h"
#include "app/TerminalCommands.h"
#include "app/TerminalFrontEnd.h"
#include "app/TerminalHelp.h"
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>

using namespace lumi;

namespace {

TEST(TerminalHelpTest, EveryInstalledCommandHasItsLineAndHelpListsThemAll) {
    auto log = std::make_shared<engine::CaptureLogSink>();
    // The sink goes in before the commands do, so warnings logged while they install are counted.
    engine::Log::AddSink(log);
    lumi::testing::TempDir dir;
    AppOptions options;
    options.dataDir = dir.path();
    options.headless = true;
    LumiApp app(options);
    std::istringstream input;
    std::ostringstream output;
    {
        TerminalFrontEnd terminal(app, input, output);
        TerminalCommands::Install(terminal, app);
        // The program installs /screenshot beside them, with whatever renderer it has.
        RenderCommands::Install(terminal, [](std::string& error) -> render::Renderer* {
            error = "none here";
            return nullptr;
        });
        EXPECT_EQ(log->Count(engine::LogLevel::Warning, "has no help line"), 0);
        // And the other way round: the list promises nothing that is not there.
        const auto names = terminal.CommandNames();
        for (const auto& entry : TerminalHelp::Commands())
            EXPECT_NE(std::find(names.begin(), names.end(), std::string(entry.name)), names.end()) << entry.name;
        terminal.HandleLine("/help");
    }
    engine::Log::RemoveSink(log);
    const std::string printed = output.str();
    for (const auto& entry : TerminalHelp::Commands())
        EXPECT_NE(printed.find("[help]  " + std::string(entry.name)), std::string::npos) << entry.name;
    EXPECT_NE(printed.find("/walk X Z"), std::string::npos);
}

// A person at a terminal: lumi runs under a pseudo-terminal, as in a shell.
class PtySession {
public:
    explicit PtySession(const std::string& dataDir) {
        pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            execl(LUMI_EXECUTABLE, LUMI_EXECUTABLE, "--headless", "--data-dir", dataDir.c_str(), nullptr);
            _exit(127);
        }
    }
    ~PtySession() {
        if (pid_ > 0) {
            // The check on pid_ matters: after a failed fork it is -1, and kill(-1, SIGKILL) would
            // hit every process the user may signal.
            kill(pid_, SIGKILL);
            // Reaps the child so that it does not stay behind as a zombie.
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool Started() const { return pid_ > 0; }
    void Type(const std::string& keys) { [[maybe_unused]] auto n = write(master_, keys.data(), keys.size()); }
    // Reads until `text` has appeared `times` times or the deadline passes.
    bool WaitFor(const std::string& text, int times, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (Count(text) < times) {
            // Recomputed on each pass, so the limit covers the whole wait: with 30 s allowed and
            // 10 s gone, poll gets at most 20 s.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
            char buffer[4096];
            const ssize_t n = read(master_, buffer, sizeof buffer);
            // On Linux, reading the master fails once the child's side has closed; no more text
            // can come, so the wait ends early.
            if (n <= 0) return Count(text) >= times;
            seen_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }
    int Count(const std::string& text) const {
        int count = 0;
        // Moving on by one character counts overlapping matches too: "aa" is found twice in "aaa".
        for (auto at = seen_.find(text); at != std::string::npos; at = seen_.find(text, at + 1)) ++count;
        return count;
    }
    const std::string& Seen() const { return seen_; }

private:
    int master_ = -1;
    pid_t pid_ = -1;
    std::string seen_;
};

TEST(TerminalInputTest, AtATerminalLinesCanBeEditedAndRecalledFromHistory) {
    lumi::testing::TempDir dir;
    PtySession session(dir.path().string());
    ASSERT_TRUE(session.Started());
    ASSERT_TRUE(session.WaitFor("[scene] Menu", 1)) << session.Seen();
    // A typo mended with backspace, then the line recalled with the up arrow.
    session.Type("hellp\x7fo\r");
    ASSERT_TRUE(session.WaitFor("[chat] You: hello", 1)) << session.Seen();
    session.Type("\x1b[A\r");
    // Two, because the first hello is still in the gathered output; asking for one would pass
    // before the recalled line was sent.
    ASSERT_TRUE(session.WaitFor("[chat] You: hello", 2)) << session.Seen();
    EXPECT_EQ(session.Count("hellp"), 1) << "the typo is shown once while typed, never sent";
    session.Type("/quit\r");
}

}  // namespace
