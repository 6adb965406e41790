#include "core/ApplicationManager.h"

#include "core/GPG_CloudSaveSystem.h"
#include "core/SceneSwitched.h"
#include "core/SettingsController.h"
#include "engine/Waits.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/recognizer/SpeechRecognizer.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

namespace lumi {

using engine::Engine;
using engine::Log;
using platform::LocalDateTime;
using platform::Services;

void ApplicationManager::Awake() {
    engine::Object::DontDestroyOnLoad(gameObject());
    StartRoutine(LoadAllData());
    ActivePuzzle.reset();
    currentSceneName = kMenuScene;
    sceneLoaded_ = Engine::Current().Scenes().sceneLoaded.Connect(
        [this](engine::Scene&) { Log::Message("Scene Loaded = " + currentSceneName); });

    auto now = LocalDateTime::Now();
    lastConnectTime = LoadStoredTime("LastConnectTime", now);
    // Ten days back, so the daily bonus is due at once on a new installation.
    LastReceiveDailyTime = LoadStoredTime("LastReceiveDailyTime", now.AddDays(-10));

    if (auto* panel = BonusPanelObject.Get()) panel->SetActive(false);

    // The load sequence waits before it reads the settings (for the sign-in); the menu's track
    // and the first words start sooner, and must find the stored switches in force. The
    // controller is made now too: it keeps and reports the keys of every quality choice, and a
    // choice typed in the first second would otherwise be applied with nobody to report it.
    SettingsController::Instance();
    SettingsController::LoadSwitches(*this);
}

LocalDateTime ApplicationManager::LoadStoredTime(const char* key, LocalDateTime fallback) {
    auto& services = Services::Current();
    auto& store = *services.store;
    std::string text = store.GetPlayerDataString(key);
    if (auto parsed = LocalDateTime::ParseStored(key, text, services.culture)) return *parsed;
    store.SetPlayerData(key, fallback.Format(services.culture));
    return fallback;
}

void ApplicationManager::Start() {
    auto& services = Services::Current();
    if (services.recognizer) services.recognizer->SetDetectionLanguage("en-US");
    if (services.push) {
        services.push->Initialize(
            services.pushAppId, [this](const platform::PushNotification& n) { HandleNotificationOpened(n); }, true);
        UserAcceptedConsent();
        services.push->SetInFocusDisplaying("notification");
        services.push->SendTag("gems_current", std::to_string(services.store->GetFunds("coins")));
    }
}

void ApplicationManager::UserAcceptedConsent() {
    auto& services = Services::Current();
    if (services.push) services.push->ProvideUserConsent(true);
}

void ApplicationManager::HandleNotificationOpened(const platform::PushNotification& result) {
    // Pushed puzzles are taken up by the push subsystem; until then the opening is logged.
    Log::Message("Notification opened: " + result.body);
}

engine::Routine ApplicationManager::LoadAllData() {
    auto& services = Services::Current();
    auto& cloud = GPG_CloudSaveSystem::Instance();
    cloud.loginEnd = false;
    co_await engine::WaitForSeconds(1);

    cloud.SignIn([](bool signedIn) {
        GPG_CloudSaveSystem::Instance().loginEnd = true;
        Log::Message(std::string("GPGS Login Result = ") + (signedIn ? "True" : "False"));
    });

    auto& prefs = *services.prefs;
    if (prefs.GetInt("INSTALL_INIT", 0) == 0) {
        // First launch of this installation.
        if (cloud.Authenticated()) {
            cloud.LoadFromCloud();
            const double deadline = Engine::Current().Time().time + kCloudLoadWaitSeconds;
            while (cloud.Loading() && Engine::Current().Time().time < deadline) co_await engine::NextFrame();
            if (cloud.Loading()) {
                cloud.AbandonLoad();
                Log::Warning("The cloud load did not finish within " + std::to_string(int(kCloudLoadWaitSeconds)) +
                             " s; carrying on as a failed load");
            }
        }
        if (services.store->CloudRestore(cloud.loadDataResult == 2 ? cloud.loadedString : std::string())) {
            // The restored document has its own times.
            auto now = LocalDateTime::Now();
            lastConnectTime = LoadStoredTime("LastConnectTime", now);
            LastReceiveDailyTime = LoadStoredTime("LastReceiveDailyTime", now.AddDays(-10));
        }
        prefs.SetInt("INSTALL_INIT", 1);
        NeedTutorial = true;
    }
    // What changed before sign-in or during the load goes to the cloud now.
    cloud.SavePending();

    if (auto* settings = SettingsController::Instance()) settings->LoadInto(*this);
    co_await engine::NextFrame();
}

void ApplicationManager::SaveAllPrefsData() {
    auto& prefs = *Services::Current().prefs;
    prefs.SetInt("Settings_Quality", qualitySettingValue);
    prefs.SetInt("Settings_SoundState", isSoundMutedPref ? 1 : 0);
    prefs.SetInt("Settings_MusicState", isMusicMutedPref ? 1 : 0);
    prefs.SetInt("Settings_NotificationsState", isNotificationMutedPref ? 1 : 0);
}

void ApplicationManager::SwitchScene() {
    auto& scenes = Engine::Current().Scenes();
    engine::Scene* house = scenes.GetSceneByName(kHouseScene);
    if (!house || !scenes.SetActiveScene(house)) {
        Log::Warning(std::string("SwitchScene: the scene ") + kHouseScene + " is not loaded yet");
        return;
    }
    Engine::Current().Events().Raise(SceneSwitched{kHouseScene});
    if (auto* first = FirstTopObject.Get()) engine::Object::Destroy(first);
    currentSceneName = kHouseScene;
}

void ApplicationManager::OnApplicationQuit() {
    auto& services = Services::Current();
    services.store->SetPlayerData("LastConnectTime", LocalDateTime::Now().Format(services.culture));
}

}  // namespace lumi
