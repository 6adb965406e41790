/*
 * Boots the application through its menu scene and checks what start-up leaves in the preferences,
 * the player store, the log and the manager. LoadMenu is the common entry point. Tests that need
 * data from an earlier launch seed the store or preferences before calling it, because start-up
 * reads those values. Engine time is then moved on with Advance or Step wherever the checked work
 * needs later frames, and Stored reads the saved times back as text.
 */
#include "app/HouseSceneBuilder.h"
#include "app/MenuSceneBuilder.h"
#include "core/ApplicationManager.h"
#include "core/FirstSceneController.h"
#include "core/SceneSwitched.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "platform/device/LocalDateTime.h"
#include "platform/push/LoggingPushService.h"
#include "platform/recognizer/SpeechRecognizer.h"
#include "platform/store/PlayerDataStore.h"
#include "support/CoreFixture.h"

#include <cstdlib>

using namespace lumi;
using lumi::platform::LocalDateTime;

namespace {

struct StartupTest : lumi::testing::CoreFixture {
    // Both scenes are registered although only the menu is loaded, so a test can later ask for
    // U_ElfHouse by name.
    ApplicationManager* LoadMenu() {
        auto& scenes = engine->Scenes();
        scenes.RegisterScene("Menu", MenuSceneBuilder(ConversationSettings{}));
        scenes.RegisterScene("U_ElfHouse", HouseSceneBuilder::Build);
        scenes.LoadScene("Menu");
        return ApplicationManager::Instance();
    }
    // Parses with the culture set at the moment of the call, so a test that swaps
    // services->culture also changes how this reads. Missing or unreadable text records a failure
    // under the key's name and yields a default time, which lets the test carry on without
    // touching an empty optional.
    LocalDateTime Stored(const char* key) {
        auto parsed = LocalDateTime::Parse(services->store->GetPlayerDataString(key), services->culture);
        EXPECT_TRUE(parsed) << key;
        return parsed.value_or(LocalDateTime{});
    }
};

TEST_F(StartupTest, FreshInstallationInitialisesTimesSettingsAndFirstLaunchState) {
    auto before = LocalDateTime::Now();
    auto* manager = LoadMenu();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->currentSceneName, "Menu");
    auto connect = Stored("LastConnectTime");
    // The clock was read before the load, so the stored time may be slightly later; two seconds of
    // slack absorb that.
    EXPECT_LE(std::llabs(connect.LocalSeconds() - before.LocalSeconds()), 2);
    // Measured against the stored connect time rather than a new clock reading, so midnight
    // passing in between cannot upset the result.
    EXPECT_EQ(Stored("LastReceiveDailyTime").DaysSinceEpoch(), connect.DaysSinceEpoch() - 10);
    Advance(2.0);
    EXPECT_EQ(prefs->GetInt("INSTALL_INIT", 0), 1);
    EXPECT_TRUE(manager->NeedTutorial);
    EXPECT_TRUE(manager->isSoundMutedPref && manager->isMusicMutedPref && manager->isNotificationMutedPref);
    EXPECT_TRUE(log->Contains("GPGS Login Result = True"));
    EXPECT_TRUE(log->Contains("Scene Loaded = Menu"));
}

TEST_F(StartupTest, SecondLaunchSkipsTheCloudWaitAndReloadsSettings) {
    // The first-launch test ends with this flag at 1, so setting it up front makes the launch
    // count as a later one.
    prefs->SetInt("INSTALL_INIT", 1);
    prefs->SetInt("Settings_MusicState", 0);
    prefs->SetInt("Settings_Quality", 4);
    services->store->SetPlayerData("LastConnectTime", "1/2/2026 3:04:05 PM");
    auto* manager = LoadMenu();
    Advance(2.0);
    EXPECT_FALSE(manager->NeedTutorial);
    EXPECT_FALSE(log->Contains("Loading game progress from the cloud."));
    EXPECT_FALSE(manager->isMusicMutedPref);
    // Settings_SoundState was not seeded, so an absent setting reads as true, while the music
    // setting stored as 0 reads as false.
    EXPECT_TRUE(manager->isSoundMutedPref);
    EXPECT_EQ(manager->qualitySettingValue, 4);
    // The seeded text is month first with a 12-hour clock: 1/2/2026 3:04:05 PM is 2 January at
    // 15:04:05.
    EXPECT_EQ(manager->lastConnectTime, LocalDateTime::FromFields(2026, 1, 2, 15, 4, 5).value());
}

TEST_F(StartupTest, UnreadableStoredTimeIsWarnedAboutAndReinitialised) {
    // Day-first text with dots cannot be read as month/day/year, since 31 is no month.
    services->store->SetPlayerData("LastReceiveDailyTime", "31.12.2025 23:00");
    LoadMenu();
    EXPECT_TRUE(log->Contains("31.12.2025 23:00"));
    // Contains does not look at the level, so the count makes sure the text was logged as a
    // warning.
    EXPECT_GE(log->Count(engine::LogLevel::Warning, "31.12.2025 23:00"), 1);
    EXPECT_EQ(Stored("LastReceiveDailyTime").DaysSinceEpoch(), LocalDateTime::Now().DaysSinceEpoch() - 10);
}

// A locale change between launches keeps both stored times (and so the daily bonus state).
TEST_F(StartupTest, StoredTimesSurviveALocaleChange) {
    prefs->SetInt("INSTALL_INIT", 1);
    services->store->SetPlayerData("LastConnectTime", "1/2/2026 3:04:05 PM");
    services->store->SetPlayerData("LastReceiveDailyTime", "1/1/2026 9:00:00 AM");
    // Read day first, 1/2/2026 would become 1 February. The expected 2 January shows that the
    // stored text is not reinterpreted in the new culture.
    services->culture = platform::DateTimeCulture::EnGB();
    auto* manager = LoadMenu();
    EXPECT_EQ(manager->lastConnectTime, LocalDateTime::FromFields(2026, 1, 2, 15, 4, 5).value());
    EXPECT_EQ(manager->LastReceiveDailyTime, LocalDateTime::FromFields(2026, 1, 1, 9, 0, 0).value());
    // Loading leaves the stored text as it was, even though the culture has changed.
    EXPECT_EQ(services->store->GetPlayerDataString("LastReceiveDailyTime"), "1/1/2026 9:00:00 AM");
    manager->OnApplicationQuit();  // written in the device culture from now on
    EXPECT_TRUE(LocalDateTime::Parse(services->store->GetPlayerDataString("LastConnectTime"), services->culture));
}

TEST_F(StartupTest, SignInFailureIsOnlyLogged) {
    cloudEnabled = false;
    // Installed again after the flag changes and before the menu loads, so start-up meets the
    // changed services.
    InstallServices();
    auto* manager = LoadMenu();
    Advance(2.0);
    EXPECT_TRUE(log->Contains("GPGS Login Result = False"));
    // A failed sign-in must not hold up the first launch, which still completes and sets its flag.
    EXPECT_EQ(prefs->GetInt("INSTALL_INIT", 0), 1);
    EXPECT_TRUE(manager->NeedTutorial);
}

TEST_F(StartupTest, FirstFrameStartsPushServiceWithConsentAndGemTag) {
    services->store->IncreaseFunds("coins", 25);
    LoadMenu();
    // A single frame, with no longer wait, is all the push service gets to start.
    engine->Step(1.0f / 60);
    // The cast is unchecked and relies on the fixture having installed a LoggingPushService.
    auto& push = static_cast<platform::LoggingPushService&>(*services->push);
    EXPECT_TRUE(push.Initialized());
    EXPECT_TRUE(push.ConsentGiven());
    EXPECT_EQ(push.Tags().at("gems_current"), "25");
    EXPECT_EQ(services->recognizer->DetectionLanguage(), "en-US");
}

TEST_F(StartupTest, HouseLoadLogNamesMenuUntilTheSwitch) {
    auto* manager = LoadMenu();
    // A Ref tests false once its object is destroyed, so it can be asked after the switch, when a
    // raw pointer would dangle.
    engine::Ref<engine::GameObject> firstTop = manager->FirstTopObject;
    auto op = engine->Scenes().LoadSceneAsync("U_ElfHouse", true);
    while (!op->isDone) engine->Step(1.0f / 60);
    // One line comes from the menu's own load and the second from the house's, which still carries
    // the old name because the switch has not happened yet.
    EXPECT_EQ(log->Count("Scene Loaded = Menu"), 2);
    int switched = 0;
    auto connection = engine->Events().Subscribe<SceneSwitched>([&](const SceneSwitched& scene) {
        EXPECT_EQ(scene.name, "U_ElfHouse");
        ++switched;
    });
    manager->SwitchScene();
    engine->Step(1.0f / 60);
    EXPECT_EQ(manager->currentSceneName, "U_ElfHouse");
    EXPECT_EQ(engine->Scenes().GetActiveScene()->name(), "U_ElfHouse");
    EXPECT_EQ(switched, 1);
    EXPECT_FALSE(firstTop);
    EXPECT_EQ(ApplicationManager::Instance(), manager);  // persistent
}

TEST_F(StartupTest, QuitWritesLastConnectTime) {
    // An old date is seeded so that finding today's date proves a write took place.
    services->store->SetPlayerData("LastConnectTime", "1/2/2020 3:04:05 PM");
    LoadMenu();
    engine->Shutdown();
    EXPECT_EQ(Stored("LastConnectTime").DaysSinceEpoch(), LocalDateTime::Now().DaysSinceEpoch());
}

TEST_F(StartupTest, SaveAllPrefsDataWritesTheFourSettings) {
    auto* manager = LoadMenu();
    manager->isSoundMutedPref = false;
    manager->qualitySettingValue = 1;
    manager->SaveAllPrefsData();
    // The fallback of -1 differs from the expected values, so a key that was not written fails the
    // check.
    EXPECT_EQ(prefs->GetInt("Settings_SoundState", -1), 0);
    EXPECT_EQ(prefs->GetInt("Settings_MusicState", -1), 1);
    EXPECT_EQ(prefs->GetInt("Settings_NotificationsState", -1), 1);
    EXPECT_EQ(prefs->GetInt("Settings_Quality", -1), 1);
}

TEST_F(StartupTest, BackKeyQuitsUnlessADialogIsShowing) {
    LoadMenu();
    bool dialog = true;
    // The lambda holds the local by reference, so changing dialog later changes the answer without
    // registering again.
    FirstSceneController::SetDialogShowingQuery([&] { return dialog; });
    EXPECT_EQ(engine->targetFrameRate, 60);
    engine->GetInput().PressKey(engine::KeyCode::Escape);
    engine->Step(1.0f / 60);
    EXPECT_FALSE(engine->QuitRequested());
    dialog = false;
    engine->Step(1.0f / 60);
    EXPECT_FALSE(engine->QuitRequested());  // the key went down in an earlier frame
    engine->GetInput().PressKey(engine::KeyCode::Escape);
    engine->Step(1.0f / 60);
    EXPECT_TRUE(engine->QuitRequested());
    // The query is set through a static call and refers to a local of this test, so it must be
    // cleared before that local goes out of scope.
    FirstSceneController::SetDialogShowingQuery(nullptr);
}

}  // namespace
