/*
 * Drives the app's panels, dialogs and settings by terminal commands and virtual screen input, and
 * compares the lines printed in reply. A test usually acts through Run or RunMenu, lets frames
 * pass with StepUntil, Frames or Advance, and then asks for the state with another command. The
 * output buffer grows for the whole test, even across a restart, so tests note its size and search
 * from there when an earlier line could match. RunMenu drops the client events, whose times would
 * spoil exact comparisons.
 */
#include "InjectedAppFixture.h"
#include "app/VirtualScreen.h"
#include "core/ApplicationManager.h"
#include "core/ScreenRegistry.h"
#include "core/SettingsEvents.h"
#include "core/UIController.h"
#include "engine/AudioMixer.h"
#include "engine/Scene.h"
#include "rewards/BonusController.h"

#include <gmock/gmock.h>

#include <functional>
#include <sstream>
#include <string>

using namespace lumi;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class MenusTest : public InjectedAppFixture {
protected:
    // The menu's play button on the virtual screen.
    static constexpr const char* kPlayButton = "310 650";
    // Enters the house and waits for its chat to open by itself; the daily bonus, in front of
    // it, is put away first.
    void EnterHouse() {
        Run("/play");
        // A failed ASSERT leaves only this helper and the calling test goes on, so the output is
        // printed here to explain the failures that follow.
        ASSERT_TRUE(StepUntil([&] { return Printed("[menu] open chat\n"); })) << output.str();
        // Closing prints nothing and the bonus is still shown for a while afterwards, hence the
        // wait on IsShown below.
        ASSERT_EQ(Run("/press CloseBonus"), "");
        ASSERT_TRUE(StepUntil([] { return !BonusController::Instance()->IsShown(); }));
    }
    // Looks in the listing of the screen and not at a flag, so it tells whether the button is
    // really there.
    bool FooterShown() { return Run("/screen").find("FooterSettings") != std::string::npos; }
    // Lines without the client events queued for the server (they carry the time).
    static std::string WithoutClientEvents(const std::string& text) {
        return Lines(text, [](const std::string& line) { return line.rfind("[client] ", 0) != 0; });
    }
    // Only the menu's own lines (speech that started meanwhile is not the menu's).
    static std::string MenuLines(const std::string& text) {
        return Lines(text, [](const std::string& line) { return line.rfind("[menu] ", 0) == 0; });
    }
    // Each kept line gets its line break back, even a last one that had none; when no line is kept
    // the result is empty, which callers can compare with "".
    static std::string Lines(const std::string& text, const std::function<bool(const std::string&)>& keep) {
        std::string kept, line;
        std::istringstream lines(text);
        while (std::getline(lines, line))
            if (keep(line)) kept += line + "\n";
        return kept;
    }
    std::string RunMenu(const std::string& command) { return WithoutClientEvents(Run(command)); }
};

TEST_F(MenusTest, TheFooterOpensOnePanelAtATimeAndCloseBringsItBack) {
    EXPECT_EQ(RunMenu("/footer chat"), "[notice] the footer is in the house: /play first\n");
    EXPECT_EQ(RunMenu("/menu"), "[menu] screen menu frozen false\n");
    EnterHouse();
    // The chat that EnterHouse waited for counts as an open panel, so the house starts out frozen
    // with its footer hidden.
    EXPECT_EQ(RunMenu("/menu"), "[menu] screen chat frozen true\n");
    EXPECT_FALSE(FooterShown());
    EXPECT_EQ(RunMenu("/footer settings"), "[notice] the footer is hidden while chat is open: /close first\n");
    EXPECT_EQ(RunMenu("/close"), "[menu] closed chat\n");
    EXPECT_EQ(RunMenu("/menu"), "[menu] screen house frozen false\n");
    // The footer is looked for on the screen, so frames have to run after the close before it can
    // be expected there.
    Frames(2);
    ASSERT_TRUE(FooterShown());

    // The real footer button, tapped.
    Run("/press FooterSettings");
    ASSERT_TRUE(StepUntil([&] { return Printed("[menu] open settings\n"); }));
    EXPECT_EQ(RunMenu("/menu"), "[menu] screen settings frozen true\n");
    // Escape closes the panel in front through its close button.
    VirtualScreen::Current().Key(engine::KeyCode::Escape, true);
    VirtualScreen::Current().Key(engine::KeyCode::Escape, false);
    ASSERT_TRUE(StepUntil([&] { return Printed("[menu] closed settings\n"); }));
    Frames(2);
    EXPECT_FALSE(app->QuitRequested());  // the press closed the panel, and only that
    EXPECT_EQ(RunMenu("/close"), "[notice] no panel is open\n");

    // A screen another part of the app registers; without one the button says so.
    ScreenRegistry::Current().Unregister("shop");
    EXPECT_EQ(RunMenu("/footer shop"), "[notice] shop is not available yet\n");
    EXPECT_EQ(RunMenu("/footer dance"),
              "[notice] no footer button \"dance\": one of chat, home, shop, settings, puzzle, "
              "link-puzzle, share\n");
    ScreenRegistry::Current().Register(
        "shop", [&] { terminal->Print("[shop] opened"); }, [&] { terminal->Print("[shop] closed"); });
    // Opening prints the menu's line before the screen's own callback runs; closing, below, runs
    // the callback first. The flags checked in between show that a registered screen freezes the
    // house just as a built-in panel does.
    EXPECT_EQ(RunMenu("/footer shop"), "[menu] open shop\n[shop] opened\n");
    EXPECT_TRUE(ApplicationManager::Instance()->isFrozen);
    EXPECT_TRUE(UIController::instance()->isMenuOpen);
    EXPECT_EQ(RunMenu("/close"), "[shop] closed\n[menu] closed shop\n");
    EXPECT_FALSE(ApplicationManager::Instance()->isFrozen);
    EXPECT_FALSE(UIController::instance()->isMenuOpen);
    // Sharing signed out starts the sign-in first.
    EXPECT_TRUE(Run("/footer share").starts_with("[social] open http://127.0.0.1:"));
}

TEST_F(MenusTest, TheSwitcherGoesFromTheChatToTheSettingsWithTheFooterStillHidden) {
    EnterHouse();
    Frames(2);
    // EnterHouse has already printed menu lines, so the comparison below starts from this point.
    const std::size_t from = output.str().size();
    Run("/press HeadSettingsIcon");
    ASSERT_TRUE(StepUntil([&] { return Printed("[menu] open settings\n"); }));
    Frames(2);
    // The exact order matters: the chat is closed before the settings open, so two panels are not
    // open together, and no other menu line comes between.
    EXPECT_EQ(MenuLines(output.str().substr(from)), "[menu] closed chat\n[menu] open settings\n");
    EXPECT_FALSE(FooterShown());
    EXPECT_EQ(RunMenu("/menu"), "[menu] screen settings frozen true\n");
    const std::size_t back = output.str().size();
    Run("/press HeadChatIcon");
    // "[menu] open chat" was printed once while entering the house; a search of the whole output
    // would succeed at once without the switch having happened.
    ASSERT_TRUE(StepUntil([&] { return output.str().find("[menu] open chat\n", back) != std::string::npos; }));
    EXPECT_EQ(RunMenu("/close"), "[menu] closed chat\n");
    Frames(2);
    EXPECT_TRUE(FooterShown());
    EXPECT_EQ(RunMenu("/screen").find("HeadBar"), std::string::npos);
}

TEST_F(MenusTest, SoundAndMusicOffAreBothKeysAndSurviveARestart) {
    // One command writes two stored keys, a number and a boolean, and then acts on the audio. Both
    // keys must agree, as the dump and the restart below depend on them.
    EXPECT_EQ(RunMenu("/sound off"),
              "[settings] Settings_SoundState 0\n[settings] sound_enabled false\n[audio] sound off\n");
    EXPECT_EQ(RunMenu("/music off"),
              "[settings] Settings_MusicState 0\n[settings] music_enabled false\n[audio] music off\n");
    // The refused values leave the settings as they were, which the dump after Stop confirms.
    EXPECT_EQ(RunMenu("/sound loud"), "[notice] usage: /sound on|off\n");
    EXPECT_THAT(Run("/music play"), HasSubstr("[notice] usage: /music on|off, or /music play TYPE"));
    EXPECT_THAT(Run("/set Settings_MusicState 2"), HasSubstr("[notice] Settings_MusicState takes 1 or 0"));
    terminal.reset();
    app->Stop();

    // Read from the data directory after the app has stopped, so this is what was stored and not
    // what the app held in memory.
    const std::string dump = LumiApp::DumpPrefs(dir.path());
    EXPECT_THAT(dump, HasSubstr("\"sound_enabled\": false"));
    EXPECT_THAT(dump, HasSubstr("\"music_enabled\": false"));

    const std::size_t restart = output.str().size();
    Launch();
    // In force from the first frame: the menu's track never sounds, not even until the
    // start-up sequence has read the settings.
    auto* mixer = engine::AudioMixer::Current();
    ASSERT_NE(mixer, nullptr);
    // Two settings mute three channels: music has its own, while speech and effect are both silent
    // with the sound off.
    EXPECT_TRUE(mixer->IsChannelMuted("music"));
    EXPECT_TRUE(mixer->IsChannelMuted("speech"));
    EXPECT_TRUE(mixer->IsChannelMuted("effect"));
    app->Advance(1.5);
    EXPECT_THAT(output.str().substr(restart), Not(HasSubstr("[music] ")));
    // Despite its name this flag is false while the sound is off, and the music flag below behaves
    // the same way.
    EXPECT_FALSE(ApplicationManager::Instance()->isSoundMutedPref);
    EXPECT_FALSE(ApplicationManager::Instance()->isMusicMutedPref);
    const std::string settings = Run("/settings");
    EXPECT_THAT(settings, HasSubstr("[settings] Settings_SoundState 0\n[settings] Settings_MusicState 0\n"));
    EXPECT_THAT(settings, HasSubstr("[settings] Settings_MicrophoneState 1\n"));
    EXPECT_THAT(settings, HasSubstr("[settings] score "));
    EXPECT_THAT(settings, HasSubstr("[settings] server http://127.0.0.1:"));
    // Switched back on, the menu's track is the one that was due.
    EXPECT_EQ(RunMenu("/music on"),
              "[settings] Settings_MusicState 1\n[settings] music_enabled true\n[audio] music on\n");
    // Searched from the restart on, because the first run may have printed the same track before
    // the music was switched off.
    EXPECT_TRUE(StepUntil([&] { return output.str().find("[music] Menu\n", restart) != std::string::npos; }));
}

TEST_F(MenusTest, DialogsStackAndCloseToNoneFromTheTerminal) {
    EXPECT_THAT(Run("/dialog Nope"), HasSubstr("[notice] no dialog type Nope: one of PromoteQuit, PromotePopup"));
    EXPECT_THAT(Run("/dialog YesNo SIDEWAYS"), HasSubstr("[notice] no show mode SIDEWAYS: one of "));
    EXPECT_EQ(RunMenu("/dialog close"), "[notice] no dialog is open\n");
    // Without a mode the dialog opens as DONT_SHOW_IF_OTHERS_SHOWING. The overlay comes on with
    // the first dialog and is not announced again for the second.
    EXPECT_EQ(RunMenu("/dialog YesNo"), "[dialog] open YesNo DONT_SHOW_IF_OTHERS_SHOWING\n[dialog] overlay on\n");
    // STACK hides the dialog beneath without closing it; closing Ok later shows YesNo again and
    // leaves the overlay on.
    EXPECT_EQ(RunMenu("/dialog Ok STACK"), "[dialog] hidden YesNo\n[dialog] open Ok STACK\n");
    // The stack is listed from the bottom up, so the front dialog is the last name.
    EXPECT_EQ(RunMenu("/dialogs"), "[dialog] front Ok stack YesNo Ok\n");
    EXPECT_EQ(RunMenu("/dialog yes"), "[notice] Ok has no yes button; it has: ok\n");
    EXPECT_EQ(RunMenu("/dialog ok"), "[dialog] closed Ok\n[dialog] shown YesNo\n");
    // The overlay goes off only now that the last dialog has closed.
    EXPECT_EQ(RunMenu("/dialog close"), "[dialog] closed YesNo\n[dialog] overlay off\n");
    EXPECT_EQ(RunMenu("/dialogs"), "[dialog] none open\n");
    Run("/dialog HowtoPlay");
    // Pages count from 0, so 3 is the fourth page.
    EXPECT_EQ(RunMenu("/page HowtoPlay 3"), "[page] HowtoPlay 3\n");
    EXPECT_EQ(RunMenu("/page HowtoPlay x"), "[notice] usage: /page NAME N (pages count from 0)\n");
}

TEST_F(MenusTest, TheMicrophoneQuestionKeepsItsOverlayAndTheTapsWhileTheHouseLoadsBehindIt) {
    // The question as a new installation asks it, before the house loads behind the menu.
    app->Engine().Events().Raise(MicrophoneQuestion{});
    ASSERT_EQ(RunMenu("/dialogs"), "[dialog] front YesNo stack YesNo\n");
    ASSERT_TRUE(Printed("[dialog] overlay on\n"));
    const auto houseLoaded = [&] {
        // The scene may not be known yet, in which case the pointer is null and the house counts
        // as not loaded.
        const engine::Scene* house = app->Engine().Scenes().GetSceneByName(ApplicationManager::kHouseScene);
        return house && house->isLoaded();
    };
    // If the house were loaded already, the wait below would end at once and the load behind the
    // dialog would go untested.
    ASSERT_FALSE(houseLoaded());
    ASSERT_TRUE(StepUntil(houseLoaded));
    // Half a second more, so that an overlay switched off shortly after the load would still be
    // noticed.
    app->Advance(0.5);
    EXPECT_THAT(output.str(), Not(HasSubstr("[dialog] overlay off")));

    // The play button under the question does not take the tap.
    Run(std::string("/tap ") + kPlayButton);
    // Gives a tap that slipped through time to take effect before the menu is asked for its state.
    app->Advance(1.0);
    EXPECT_EQ(RunMenu("/menu"), "[menu] screen menu frozen false\n");
    EXPECT_EQ(RunMenu("/dialogs"), "[dialog] front YesNo stack YesNo\n");

    // Answered, the overlay goes and the same tap plays.
    EXPECT_THAT(Run("/dialog no"), HasSubstr("[dialog] closed YesNo\n[dialog] overlay off\n"));
    // The coordinates are the same as before, so the closed dialog is the only thing that lets
    // this tap through.
    Run(std::string("/tap ") + kPlayButton);
    EXPECT_TRUE(StepUntil([&] { return Printed("[menu] open chat\n"); })) << output.str();
}

TEST_F(MenusTest, TheServerAddressMustBeHttp) {
    EXPECT_EQ(RunMenu("/set server ftp://example.org/"),
              "[notice] the server needs an http:// or https:// address, not \"ftp://example.org/\"\n");
    EXPECT_THAT(Run("/settings"), Not(HasSubstr("ftp://")));
    EXPECT_EQ(RunMenu("/set server http://127.0.0.1:9"), "[settings] server http://127.0.0.1:9/\n");
    EXPECT_THAT(Run("/settings"), HasSubstr("[settings] server http://127.0.0.1:9/\n"));
}

}  // namespace
