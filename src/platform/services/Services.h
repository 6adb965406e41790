#pragma once

#include "platform/device/DateTimeCulture.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TcpClient.h"
#include "platform/prefs/DevicePrefs.h"
#include "platform/push/PushService.h"
#include "platform/recognizer/SpeechRecognizer.h"
#include "platform/savedgames/SavedGames.h"
#include "platform/speech/TextToSpeech.h"
#include "platform/store/PlayerDataStore.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace lumi::platform {

// The platform backends the app runs on, chosen and owned by the app (fakes in tests).
// Subsystems reach them through Services::Current(); there is no other registry.
struct Services {
    std::filesystem::path dataDir;
    std::string deviceId;
    DateTimeCulture culture = DateTimeCulture::EnUS();
    std::string pushAppId = "lumi-local";

    std::unique_ptr<DevicePrefs> prefs;
    std::unique_ptr<PlayerDataStore> store;
    std::unique_ptr<SavedGames> savedGames;
    std::unique_ptr<PushService> push;
    std::unique_ptr<SpeechRecognizer> recognizer;
    std::unique_ptr<HttpClient> http;
    std::unique_ptr<TcpClient> tcp;
    std::unique_ptr<TextToSpeech> tts;

    // Receives one line per happening ("[chat] Lumi: ...", "[gems] +5 -> 15"): what the
    // terminal front end prints and tests read. Unset: nothing is reported.
    std::function<void(const std::string& line)> happenings;
    static void Report(const std::string& line);

    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // Throws std::logic_error when none is installed.
    static Services& Current();
    static bool HasCurrent();
    // Installs `services` (or none) as the current set; the caller keeps ownership.
    static void SetCurrent(Services* services);
};

}  // namespace lumi::platform
