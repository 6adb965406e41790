#include "app/LumiProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace {

using namespace std::chrono_literals;

// An Xvfb server of the test's own on a display it picks itself (-displayfd), so test
// programs started at the same moment never share one. Stopped when it goes out of scope.
class VirtualDisplay {
public:
    // False with the reason in `error` when no server starts within `limit`.
    bool Start(std::string& error, std::chrono::seconds limit = 20s) {
        int ready[2];
        if (pipe(ready) != 0) return error = "no pipe", false;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 1);
            dup2(null, 2);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x900x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        // Xvfb writes the display's number and a newline once it takes clients.
        std::string number;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd wait{ready[0], POLLIN, 0};
            if (poll(&wait, 1, 100) <= 0) continue;
            char c = 0;
            if (read(ready[0], &c, 1) != 1) break;  // it ended
            number += c;
        }
        close(ready[0]);
        if (number.find('\n') == std::string::npos) {
            error = pid_ > 0 ? "Xvfb gave no display within the limit (is xvfb installed?)" : "no fork";
            return false;
        }
        display_ = ":" + number.substr(0, number.find('\n'));
        return true;
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
};

class WindowClickTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!x.Start(error)) GTEST_SKIP() << "Xvfb cannot start: " << error;
        ASSERT_EQ(std::system("command -v xdotool >/dev/null 2>&1"), 0)
            << "xdotool is missing: scripts/install-deps installs it";
    }

    // xdotool on the test's display, bounded; what it printed, or nothing when it failed.
    std::optional<std::string> Xdotool(const std::string& arguments) {
        const std::string command = "DISPLAY=" + x.display() + " timeout 20 xdotool " + arguments + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return std::nullopt;
        std::string printed;
        std::array<char, 512> buffer{};
        while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) printed.append(buffer.data(), n);
        if (pclose(pipe) != 0) return std::nullopt;
        return printed;
    }
    // Where /screen draws that widget now, from the lines it prints.
    std::optional<Box> OnScreen(LumiProcess& lumi, const std::string& kind, const std::string& name) {
        const std::size_t from = lumi.seen.size();
        if (!lumi.Send("/screen")) return std::nullopt;
        const std::string tag = "[screen] " + kind + " " + name + " ";
        const auto at = lumi.FindAfter(from, tag, 20s);
        if (!at || !lumi.FindAfter(*at, "\n", 5s)) return std::nullopt;
        std::istringstream numbers(lumi.seen.substr(*at + tag.size()));
        Box box;
        if (!(numbers >> box.x >> box.y >> box.width >> box.height)) return std::nullopt;
        return box;
    }
    // A real pointer click at the middle of that widget. The window shows the virtual screen
    // at its own size (checked when it opens), so window and screen points are the same.
    ::testing::AssertionResult Click(LumiProcess& lumi, const std::string& kind, const std::string& name) {
        const auto box = OnScreen(lumi, kind, name);
        if (!box) return ::testing::AssertionFailure() << "no " << kind << " " << name << " on screen:\n" << lumi.seen;
        const std::string at = std::to_string(box->x + box->width / 2) + " " + std::to_string(box->y + box->height / 2);
        // The move is relative to the window; the click goes through XTest, as a mouse's does.
        if (!Xdotool("mousemove --window " + window + " " + at + " click 1"))
            return ::testing::AssertionFailure() << "xdotool could not click " << name << " at " << at;
        return ::testing::AssertionSuccess();
    }

    VirtualDisplay x;
    lumi::testing::TempDir dir;
    std::string window;  // the X window's id
};

// A new user's first minute in the window, with the X server's own pointer and key events:
// the microphone question is answered, a typed line is posted, and Play enters the house.
TEST_F(WindowClickTest, RealClicksAndKeysAnswerTypeAndEnterTheHouse) {
    // The X, GLX and D-Bus libraries a window loads keep memory to the end by design (see the
    // Xvfb screenshot test): no leak report for this run.
    const char* asan = std::getenv("ASAN_OPTIONS");
    LumiProcess lumi({"--data-dir", dir.path().string()},
                     {"DISPLAY=" + x.display(),
                      "ASAN_OPTIONS=" + std::string(asan && *asan ? std::string(asan) + ":" : "") + "detect_leaks=0"});
    ASSERT_TRUE(lumi.ReadUntil("[window] ", 60s)) << lumi.seen;
    ASSERT_TRUE(lumi.ReadUntil("[window] 1280 720 ", 5s)) << "the window should open at the screen's size:\n"
                                                         << lumi.seen;
    const auto found = Xdotool("search --sync --name '^Lumi$'");
    ASSERT_TRUE(found) << "no X window titled Lumi";
    window = found->substr(0, found->find('\n'));

    // A fresh data dir asks about the microphone first; its overlay takes every other tap.
    ASSERT_TRUE(lumi.ReadUntil("[dialog] open YesNo", 60s)) << lumi.seen;
    ASSERT_TRUE(Click(lumi, "Button", "Buttonno"));
    ASSERT_TRUE(lumi.ReadUntil("[voice] permission denied", 30s)) << lumi.seen;

    ASSERT_TRUE(Click(lumi, "InputField", "SendField"));
    // Through XTest, as a keyboard types (with --window xdotool would send synthetic events),
    // to the window under the pointer, which has the focus without a window manager.
    ASSERT_TRUE(Xdotool("type hello"));
    ASSERT_TRUE(Xdotool("key Return"));
    EXPECT_TRUE(lumi.ReadUntil("[chat] You: hello\n", 30s)) << lumi.seen;

    // The bonus panel opens as the house has loaded behind the menu, and Play with it.
    ASSERT_TRUE(lumi.ReadUntil("[bonus] ", 90s)) << lumi.seen;
    ASSERT_TRUE(Click(lumi, "Button", "PlayButton"));
    EXPECT_TRUE(lumi.ReadUntil("[scene] U_ElfHouse", 60s)) << lumi.seen;

    lumi.Send("/quit");
    const auto status = lumi.WaitFor(30s);
    ASSERT_TRUE(status.has_value()) << "the window should quit on /quit";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << lumi.seen;
}

}  // namespace
