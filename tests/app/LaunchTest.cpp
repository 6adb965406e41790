/*
 * Starts the app against temporary data directories and checks what one run leaves for the next.
 * RunOnce drives LumiApp inside the test process and reads its state and captured log, while
 * RunLumi starts the built executable through a shell and returns its printed text to be searched.
 * The two-launch tests need both runs to share one directory, since the files left by the first
 * run are what make the second a later launch. The remaining tests feed the program damaged prefs,
 * a bad config value, replies to parse and an overlong input line.
 */
#include "app/LumiApp.h"
#include "core/ApplicationManager.h"
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>

using namespace lumi;

namespace {

AppOptions OptionsFor(const std::filesystem::path& dir) {
    AppOptions o;
    o.dataDir = dir;
    o.headless = true;
    return o;
}

struct Launch {
    bool needTutorial = false;
    bool cloudLoadLogged = false;
};

Launch RunOnce(const std::filesystem::path& dir) {
    auto log = std::make_shared<engine::CaptureLogSink>();
    engine::Log::AddSink(log);
    Launch result;
    {
        // The sink is already attached here and is removed after this scope, so messages from
        // construction through destruction are captured.
        LumiApp app(OptionsFor(dir));
        app.Start();
        app.Advance(2.0);
        result.needTutorial = ApplicationManager::Instance()->NeedTutorial;
        app.Stop();
    }
    engine::Log::RemoveSink(log);
    // The shared pointer held here keeps the captured text readable after the sink has been
    // removed.
    result.cloudLoadLogged = log->Contains("Loading game progress from the cloud.");
    return result;
}

TEST(LaunchTest, FirstThenSecondLaunchAgainstARealPrefsFile) {
    lumi::testing::TempDir dir;
    auto first = RunOnce(dir.path());
    EXPECT_TRUE(first.needTutorial);
    EXPECT_TRUE(first.cloudLoadLogged);
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "prefs.sqlite3"));
    auto dump = nlohmann::json::parse(LumiApp::DumpPrefs(dir.path()));
    EXPECT_EQ(dump["prefs"]["INSTALL_INIT"]["value"], "1");
    std::string firstConnect = dump["data"]["Player"]["LastConnectTime"];
    EXPECT_FALSE(firstConnect.empty());
    EXPECT_FALSE(std::string(dump["data"]["Player"]["LastReceiveDailyTime"]).empty());

    // The same directory again: with a fresh one this would be another first launch and both flags
    // would come out true.
    auto second = RunOnce(dir.path());
    EXPECT_FALSE(second.needTutorial);
    EXPECT_FALSE(second.cloudLoadLogged);
}

TEST(LaunchTest, GarbagePrefsFileIsMovedAsideAndTheAppStartsFresh) {
    lumi::testing::TempDir dir;
    {
        // The inner scope closes the stream, so the words are on disk before the app opens the
        // file.
        std::ofstream garbage(dir.path() / "prefs.sqlite3", std::ios::binary);
        garbage << "this is not a database, just some words that must not be lost";
    }
    auto launch = RunOnce(dir.path());
    EXPECT_TRUE(launch.needTutorial);
    int kept = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        auto name = entry.path().filename().string();
        // A search pinned to position 0 is a prefix test, so whatever follows "corrupt" in the
        // name is accepted.
        if (name.rfind("prefs.sqlite3.corrupt", 0) == 0) {
            std::ifstream in(entry.path());
            std::string text((std::istreambuf_iterator<char>(in)), {});
            EXPECT_NE(text.find("must not be lost"), std::string::npos);
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1);
}

// Runs lumi with `args`; `input` is a shell command whose output becomes lumi's stdin.
std::string RunLumi(const std::string& args, const std::string& input = "") {
    // The shell splits args, so callers quote what must stay one word and may add redirections or
    // further commands. The closing 2>&1 belongs to the last command: with args ending in "; echo
    // ..." it applies to echo and not to lumi.
    std::string command = (input.empty() ? "" : input + " | ") + std::string(LUMI_EXECUTABLE) + " " + args + " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    // fgets takes at most 4095 characters at a time; a longer line arrives in pieces that the
    // appending joins again. If popen fails, the result is empty.
    std::array<char, 4096> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe.get())) out += buffer.data();
    return out;
}

TEST(LaunchTest, CommandLineShowsFirstAndSecondLaunchInTheLogAndDumpPrefs) {
    lumi::testing::TempDir dir;
    // -v: the launch's messages are on stderr only when asked for.
    std::string base = "--data-dir " + dir.path().string() + " --headless -v --quit-after 2.5";
    // Input that stays open longer than the run: it is bounded by --quit-after alone.
    const std::string openInput = "sleep 4";
    auto first = RunLumi(base, openInput);
    EXPECT_NE(first.find("Loading game progress from the cloud."), std::string::npos) << first;
    EXPECT_NE(first.find("[scene] Menu"), std::string::npos);
    auto dump = RunLumi("--data-dir " + dir.path().string() + " --dump-prefs");
    EXPECT_NE(dump.find("\"INSTALL_INIT\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("LastReceiveDailyTime"), std::string::npos);
    auto second = RunLumi(base, openInput);
    EXPECT_EQ(second.find("Loading game progress from the cloud."), std::string::npos) << second;
    // Also shows that the second run got going, because empty output would pass the check before
    // it.
    EXPECT_NE(second.find("GPGS Login Result = True"), std::string::npos) << second;
}

TEST(LaunchTest, BadConfigFileStopsWithAMessageNamingIt) {
    lumi::testing::TempDir dir;
    auto config = dir.path() / "lumi.toml";
    std::ofstream(config) << "[cloud]\nenabled = maybe\n";
    auto out = RunLumi("--data-dir " + dir.path().string() + " --headless --quit-after 0 < /dev/null");
    EXPECT_NE(out.find(config.string()), std::string::npos) << out;
}

}  // namespace

namespace {

TEST(LaunchTest, ParseReplyPrintsTheTreeOrAnError) {
    auto tree = RunLumi("--parse-reply 'Hello AAA: wave 1 :AAA' --simple 2>/dev/null");
    EXPECT_NE(tree.find("\"kind\":\"Animation\""), std::string::npos) << tree;
    EXPECT_NE(tree.find("\"simple\":true"), std::string::npos) << tree;
    // Here lumi's stderr is discarded, so the error object has to arrive on stdout.
    auto bad = RunLumi("--parse-reply 'AAA: :AAA' 2>/dev/null; echo \"exit=$?\"");
    EXPECT_NE(bad.find("{\"error\":"), std::string::npos) << bad;
    EXPECT_NE(bad.find("exit=1"), std::string::npos) << bad;
}

}  // namespace

namespace {

TEST(LaunchTest, EndlessInputWithoutLineBreaksIsBoundedAndQuitsCleanly) {
    lumi::testing::TempDir dir;
    // A pipeline's status is that of its last command, so $? is lumi's and not head's. The 300000
    // zero bytes hold no line break and exceed the 65536 of the limit.
    auto out = RunLumi("--data-dir " + dir.path().string() + " --headless --quit-after 1 2>&1; echo \"exit=$?\"",
                       "head -c 300000 /dev/zero");
    EXPECT_NE(out.find("An input line longer than 64 KiB was dropped"), std::string::npos) << out.substr(0, 2000);
    EXPECT_NE(out.find("exit=0"), std::string::npos);
}

}  // namespace
