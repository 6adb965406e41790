/*
 * Runs the menu scene as a whole: the fixture loads it through MenuSceneBuilder and the tests then
 * act from outside, by raising events, pressing dialog buttons or clicking widgets by name.
 * Results are read back from the active objects, the stored preferences and the player data store.
 * The settings load some time after the scene, so tests that depend on them advance 1.5 seconds
 * first.
 */
#include "app/ConversationSettings.h"
#include "app/MenuSceneBuilder.h"
#include "conversation/ChatEvents.h"
#include "core/ApplicationManager.h"
#include "core/SettingsController.h"
#include "engine/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Toggle.h"
#include "platform/store/PlayerDataStore.h"
#include "ui/DialogController.h"
#include "ui/MainMenuController.h"
#include "ui/DialogFixture.h"

#include <gmock/gmock.h>

using namespace lumi;

namespace {

// The menu scene as the app builds it (no server: the chat stays idle).
class MenuScreenTest : public lumi::testing::CoreFixture {
protected:
    MenuScreenTest() {
        engine::Resources::SetRoot(LUMI_SOURCE_DIR "/resources");
        engine->Scenes().RegisterScene("Menu", MenuSceneBuilder(ConversationSettings{}));
        engine->Scenes().LoadScene("Menu");
        Advance(0.1);
    }
    // False for an object that is missing as well as for one that is hidden, itself or through a
    // parent. The true reading between the two false ones shows that the panel exists.
    bool Active(const std::string& name) {
        auto* object = engine::GameObject::Find(name);
        return object && object->activeInHierarchy();
    }
};

TEST_F(MenuScreenTest, TheNoConnectionPanelFollowsTheConnection) {
    ASSERT_NE(MainMenuController::instance(), nullptr);
    EXPECT_FALSE(Active("NoConnectionPanel"));
    engine->Events().Raise(ReconnectingChanged{true});
    EXPECT_TRUE(Active("NoConnectionPanel"));
    engine->Events().Raise(ReconnectingChanged{false});
    EXPECT_FALSE(Active("NoConnectionPanel"));
    EXPECT_TRUE(Active("PlayButton"));
}

TEST_F(MenuScreenTest, TheMicrophoneQuestionIsAskedOnceAndItsAnswerStored) {
    Advance(1.5);  // the settings load
    auto* dialogs = DialogController::instance();
    ASSERT_TRUE(dialogs && dialogs->IsDialogShowing(DialogType::YesNo));
    EXPECT_TRUE(dialogs->current->Press("no"));
    // The default of -1 tells an answer that was not stored from a stored "no", which is 0.
    EXPECT_EQ(prefs->GetInt("Settings_MicrophoneState", -1), 0);
    Advance(0.5);
    EXPECT_FALSE(dialogs->IsDialogShowing());
    // Answered: the next load does not ask again.
    SettingsController::Instance()->LoadInto(*ApplicationManager::Instance());
    Advance(0.1);
    EXPECT_FALSE(dialogs->IsDialogShowing());
}

TEST_F(MenuScreenTest, TheMenuSettingsDialogSwitchesSoundAndMusic) {
    // An answer stored before the settings load keeps the microphone question away, which would
    // otherwise be in front when the settings button is clicked.
    prefs->SetInt("Settings_MicrophoneState", 1);
    Advance(1.5);
    ASSERT_TRUE(engine::EventSystem::Click("SettingsButton"));
    Advance(0.1);
    auto* dialogs = DialogController::instance();
    ASSERT_TRUE(dialogs->IsDialogShowing(DialogType::Settings));
    auto* music = engine::EventSystem::FindWidget<engine::Toggle>("ButtonMusicToggle");
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->isOn());
    EXPECT_TRUE(music->Click());
    // The flag goes false together with the stored 0 and the store's false: in all three places
    // that means the music is off.
    EXPECT_FALSE(ApplicationManager::Instance()->isMusicMutedPref);
    EXPECT_EQ(prefs->GetInt("Settings_MusicState", 1), 0);
    EXPECT_FALSE(services->store->GetPlayerDataBool("music_enabled"));
}

}  // namespace
