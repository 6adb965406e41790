#pragma once

#include "platform/device/DateTimeCulture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace lumi::engine {
class AudioSink;
class AudioTap;
}  // namespace lumi::engine

namespace lumi::platform {

class DevicePrefs;
class HttpClient;
class PlayerDataStore;
class PushService;
class SavedGames;
class SpeechRecognizer;
class TcpClient;
class TextToSpeech;

// The platform backends the app runs on, chosen and owned by the app's composition root
// (fakes in tests). Subsystems reach them through Services::Current(); there is no other
// registry. Include the header of the service you call.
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
    // Where the engine's mixer writes (a device or a null output), the tap that keeps what was
    // played (--speech-out; may be null), and whether a real sound device opened.
    std::shared_ptr<engine::AudioSink> audioSink;
    std::shared_ptr<engine::AudioTap> audioTap;
    bool hasSoundDevice = false;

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
