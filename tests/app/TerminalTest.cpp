#include "app/LumiApp.h"
#include "app/TerminalCommands.h"
#include "app/TerminalFrontEnd.h"
#include "conversation/ChatScriptManager.h"
#include "core/ApplicationManager.h"
#include "engine/Scene.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

using namespace lumi;

namespace {

// The whole app on its embedded server, driven through the terminal's lines and commands.
class TerminalTest : public ::testing::Test {
protected:
    TerminalTest() {
        AppOptions options;
        options.dataDir = dir.path();
        options.headless = true;
        app = std::make_unique<LumiApp>(options);
        terminal = std::make_unique<TerminalFrontEnd>(*app, input, output);
        TerminalCommands::Install(*terminal, *app);
        app->Start();
    }
    ~TerminalTest() override {
        terminal.reset();
        app->Stop();
    }

    // Steps frames until `done` holds or the real-time limit passes.
    bool StepUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            app->Frame(1.0f / 60);
            std::this_thread::yield();
        }
        return true;
    }
    bool Printed(const std::string& text) const { return output.str().find(text) != std::string::npos; }
    std::size_t Where(const std::string& text, std::size_t from = 0) const { return output.str().find(text, from); }

    lumi::testing::TempDir dir;
    std::istringstream input;
    std::ostringstream output;
    std::unique_ptr<LumiApp> app;
    std::unique_ptr<TerminalFrontEnd> terminal;
};

TEST_F(TerminalTest, GreetingRepliesHouseAndEveryKindOfHappeningInReplyOrder) {
    ASSERT_TRUE(StepUntil([&] { return Printed("[chat] Lumi: "); })) << output.str();
    terminal->HandleLine("hello");
    // Her answer follows the line (a gem award may stand between them, 1 turn in 5).
    ASSERT_TRUE(StepUntil([&] {
        auto you = Where("[chat] You: hello\n");
        return you != std::string::npos && Where("[chat] Lumi: ", you) != std::string::npos;
    })) << output.str();
    // The menu runs replies in simple mode: nothing is spoken there.
    EXPECT_FALSE(Printed("[say]"));

    ASSERT_TRUE(StepUntil([&] {
        auto* house = app->Engine().Scenes().GetSceneByName(ApplicationManager::kHouseScene);
        return house && house->isLoaded();
    }));
    terminal->HandleLine("/play");
    ASSERT_TRUE(StepUntil([&] { return Printed("[say] Hey How are you today?"); })) << output.str();
    EXPECT_TRUE(Printed("[scene] U_ElfHouse"));

    // Her jumps take turns without repeating; the one with an emote and spoken plain text
    // comes within three asks.
    std::size_t turn = 0;
    for (int ask = 0; ask < 3; ++ask) {
        turn = output.str().size();
        terminal->HandleLine("can you jump");
        ASSERT_TRUE(StepUntil([&] { return Where("[chat] Lumi: ", turn) != std::string::npos; })) << output.str();
        if (Where("[chat] Lumi: Wheee! ", turn) != std::string::npos) break;
    }
    ASSERT_TRUE(StepUntil([&] { return Where("[say]    Hop!", turn) != std::string::npos; })) << output.str();
    std::size_t anim = Where("[anim] jump 0", turn), emote = Where("[emote] surprised 80 2", turn),
                chat = Where("[chat] Lumi: Wheee! ", turn), say = Where("[say] Wheee!", turn),
                last = Where("[say]    Hop!", turn);
    ASSERT_NE(anim, std::string::npos) << output.str();
    EXPECT_LT(anim, emote);
    EXPECT_LT(emote, chat) << output.str();
    EXPECT_LT(chat, say);
    EXPECT_LT(say, last);  // the plain text is spoken after the language block

    terminal->HandleLine("/walk 2 1");
    EXPECT_TRUE(Printed("[walk] 2 1")) << output.str();
    ASSERT_TRUE(StepUntil([&] { return Printed("[walk] arrived "); })) << output.str();
    terminal->HandleLine("/walk 1e9 -1e9");
    EXPECT_TRUE(Printed("[notice] walking to the nearest reachable point ")) << output.str();

    // The thumbs of her last reply, and the avatar variables, go over the raw channel; each
    // says so once the exchange is over.
    terminal->HandleLine("/good");
    ASSERT_TRUE(StepUntil([&] { return Printed("[notice] feedback sent"); })) << output.str();
    terminal->HandleLine("/vars");
    ASSERT_TRUE(StepUntil([&] { return Printed("[notice] variables sent"); })) << output.str();
    EXPECT_LT(Where("[notice] sending {clothing_top: "), Where("[notice] variables sent"));
    terminal->HandleLine("/nonsense");
    EXPECT_TRUE(Printed("[notice] unknown command /nonsense"));
}

TEST_F(TerminalTest, PlayBeforeTheHouseHasLoadedEntersOnceItIs) {
    terminal->HandleLine("/play");
    EXPECT_TRUE(Printed("[notice] the house is loading…\n")) << output.str();
    ASSERT_TRUE(StepUntil([&] { return Printed("[scene] U_ElfHouse"); })) << output.str();
    terminal->HandleLine("/play");
    EXPECT_TRUE(Printed("[notice] already in the house"));
}

// The embedded server takes the longest line the app posts; one more character is refused
// before it is posted.
TEST_F(TerminalTest, TheLongestLineIsAnsweredALongerOneRefused) {
    ASSERT_TRUE(StepUntil([&] { return Printed("[chat] Lumi: "); })) << output.str();
    const std::string longest(app->Engine().FindObjectOfType<ChatScriptManager>()->LongestMessage(), 'a');
    terminal->HandleLine(longest + "a");
    EXPECT_TRUE(Printed("[notice] message too long\n"));
    EXPECT_FALSE(Printed("[chat] You: a"));
    terminal->HandleLine(longest);
    ASSERT_TRUE(StepUntil([&] {
        auto you = Where("[chat] You: " + longest + "\n");
        return you != std::string::npos && Where("[chat] Lumi: ", you) != std::string::npos;
    })) << output.str().substr(0, 2000);
    EXPECT_FALSE(Printed("[notice] reconnecting"));
}

}  // namespace
