#pragma once

#include "core/OneSignalPuzzle.h"
#include "core/Singleton.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "platform/device/LocalDateTime.h"
#include "platform/push/PushService.h"

#include <optional>
#include <string>

namespace lumi {

// The app-wide manager that lives for the whole run: start-up sequence, settings, the two
// stored times, the switch from the menu scene to the house.
class ApplicationManager : public Singleton<ApplicationManager> {
public:
    static constexpr const char* kMenuScene = "Menu";
    static constexpr const char* kHouseScene = "U_ElfHouse";
    // How long the first launch waits for the cloud copy (engine seconds).
    static constexpr double kCloudLoadWaitSeconds = 10.0;

    // Settings: true means on, despite the names.
    bool isSoundMutedPref = true;
    bool isMusicMutedPref = true;
    bool isNotificationMutedPref = true;
    bool isConnected = false;
    bool isAvatarChatting = false;
    bool isAvatarPuzzle = false;
    bool isAvatarShoping = false;
    bool isFrozen = false;
    bool haven_greeting = false;
    std::optional<OneSignalPuzzle> ActivePuzzle;
    std::string currentSceneName;
    engine::Ref<engine::GameObject> FirstTopObject;
    int qualitySettingValue = 2;
    bool isRecordAudioGuranted = false;
    bool NeedTutorial = false;
    platform::LocalDateTime lastConnectTime;
    platform::LocalDateTime LastReceiveDailyTime;
    engine::Ref<engine::GameObject> BonusPanelObject;

    // Makes the loaded house the active scene and raises SceneSwitched on the engine's events
    // (the house UI takes over the menu's chat history), then drops the menu's top object.
    void SwitchScene();
    void SaveAllPrefsData();
    void HandleNotificationOpened(const platform::PushNotification& result);
    void UserAcceptedConsent();

protected:
    void Awake() override;
    void Start() override;

public:
    void OnApplicationQuit() override;

private:
    engine::Routine LoadAllData();
    // Reads a stored date-time text; absent or unreadable text is re-initialised to `fallback`.
    platform::LocalDateTime LoadStoredTime(const char* key, platform::LocalDateTime fallback);

    engine::Connection sceneLoaded_;
};

}  // namespace lumi
