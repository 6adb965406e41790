#include "render/OffscreenRenderer.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output;  // stdout and stderr
};

std::string Quote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs a shell line with `input` on its stdin, bounded by coreutils' timeout.
Outcome Shell(const std::string& line, const std::string& input) {
    const std::string command = "printf '%s' " + Quote(input) + " | timeout 90 " + line + " 2>&1";
    Outcome run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe)) run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Width and height from a PNG's header, or zeros when the file is no PNG.
std::pair<int, int> PngSize(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return {0, 0};
    if (header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
    const auto be = [&](int at) {
        return header[at] << 24 | header[at + 1] << 16 | header[at + 2] << 8 | header[at + 3];
    };
    return {be(16), be(20)};
}

struct ScreenshotLaunchTest : ::testing::Test {
    lumi::testing::TempDir dir;
    std::string lumi = Quote(LUMI_EXECUTABLE) + " --data-dir " + Quote(dir.path().string());

    void SetUp() override {
        std::string error;
        if (!lumi::render::OffscreenRenderer::TryCreate(error))
            GTEST_SKIP() << "no GL context on this machine: " << error;
    }
};

TEST_F(ScreenshotLaunchTest, HeadlessScreenshotAtQuitAndOnCommand) {
    const auto atQuit = dir.path() / "quit.png";
    const auto asked = dir.path() / "asked one.png";  // the rest of the line is the path
    const auto nowhere = dir.path() / "missing" / "x.png";
    const Outcome run = Shell(lumi + " --headless --quit-after 1 --screenshot " + Quote(atQuit.string()),
                              "/screenshot " + nowhere.string() + "\n/screenshot " + asked.string() + "\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[notice] screenshot failed: no folder " + nowhere.parent_path().string()),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("[screenshot] " + asked.string() + " 1280 720"), std::string::npos) << run.output;
    EXPECT_EQ(PngSize(asked), std::make_pair(1280, 720));
    EXPECT_EQ(PngSize(atQuit), std::make_pair(1280, 720));
    EXPECT_FALSE(std::filesystem::exists(nowhere));
}

TEST_F(ScreenshotLaunchTest, AScreenshotThatCannotBeWrittenExitsOneAndSaysWhy) {
    const auto nowhere = dir.path() / "missing" / "x.png";
    const Outcome run = Shell(lumi + " --headless --quit-after 0 --screenshot " + Quote(nowhere.string()), "");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("lumi: --screenshot: no folder"), std::string::npos) << run.output;
}

TEST_F(ScreenshotLaunchTest, TheWindowOpensUnderXvfbAndTakesAScreenshot) {
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null 2>&1"), 0)
        << "xvfb-run is missing: scripts/install-deps installs xvfb and xauth";
    const auto shot = dir.path() / "window.png";
    // -a looks for a free display from a number of this process's own, so test programs
    // starting at the same moment do not race for the same one.
    const std::string first = std::to_string(100 + getpid() % 800);
    // Under LeakSanitizer (make asan) the X, GLX and D-Bus libraries a window loads keep memory
    // to the end by design, in driver modules unloaded before the report, so no suppression can
    // name them: leak checks stay on for the headless runs, which cover our own drawing code.
    const Outcome run = Shell("env ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 xvfb-run -a -n " + first +
                                  " -s '-screen 0 1600x900x24' " + lumi,
                              "/screenshot " + shot.string() + "\n/quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[window] 1280 720 "), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("no display"), std::string::npos) << run.output;
    // The virtual screen, whatever the window's size.
    EXPECT_NE(run.output.find("[screenshot] " + shot.string() + " 1280 720"), std::string::npos) << run.output;
    EXPECT_EQ(PngSize(shot), std::make_pair(1280, 720));
}

TEST_F(ScreenshotLaunchTest, WithoutADisplayTheTerminalRuns) {
    const Outcome run = Shell("env -u DISPLAY -u WAYLAND_DISPLAY " + lumi, "/quit\n");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("[notice] no display: running in the terminal"), std::string::npos) << run.output;
}

}  // namespace

namespace {

// No EGL vendor at all, as on a machine without Mesa's EGL: screenshots fail saying why, the
// terminal goes on.
TEST(ScreenshotWithoutGlTest, FailsClearlyAndTheTerminalGoesOn) {
    lumi::testing::TempDir dir;
    const std::string lumi = "env __EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent.json " + Quote(LUMI_EXECUTABLE) +
                             " --headless --data-dir " + Quote(dir.path().string());
    const auto shot = dir.path() / "x.png";
    const Outcome atStart = Shell(lumi + " --quit-after 5 --screenshot " + Quote(shot.string()), "");
    EXPECT_EQ(atStart.exitCode, 1) << atStart.output;
    EXPECT_NE(atStart.output.find("lumi: --screenshot: no GL context can be had: "), std::string::npos)
        << atStart.output;
    EXPECT_EQ(atStart.output.find("[scene]"), std::string::npos) << "it should fail before the run";

    const Outcome asked = Shell(lumi, "/screenshot " + shot.string() + "\n/screenshot " + shot.string() + "\n");
    EXPECT_EQ(asked.exitCode, 0) << asked.output;
    std::size_t failures = 0;
    for (std::size_t at = 0;
         (at = asked.output.find("[notice] screenshot failed: no GL context: ", at)) != std::string::npos; ++at)
        ++failures;
    EXPECT_EQ(failures, 2u) << asked.output;
    EXPECT_FALSE(std::filesystem::exists(shot));
}

}  // namespace
