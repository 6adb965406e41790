#pragma once

#include "app/AppOptions.h"
#include "app/ConversationSettings.h"
#include "engine/Connection.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "platform/recognizer/SpeechRecognizer.h"
#include "platform/services/Services.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumi::server {
class ConversationServer;
}

namespace lumi {

class GraphicsQuality;
class LumiPerformer;
class PushInbox;

// The one composition root: owns the engine (made at construction, so front ends can subscribe
// to its events before anything happens), the platform services, the performer of the replies
// and the scenes. Start() brings the app to its first frame of the menu scene; Frame() steps
// it; Stop() quits the way a user's quit does.
class LumiApp {
public:
    explicit LumiApp(AppOptions options);
    ~LumiApp();
    LumiApp(const LumiApp&) = delete;
    LumiApp& operator=(const LumiApp&) = delete;

    // Throws std::runtime_error with a clear message when the data dir or a store cannot be
    // opened.
    void Start();
    void Frame(float deltaSeconds);
    // Steps frames of `deltaSeconds` until `seconds` of engine time passed.
    void Advance(double seconds, float deltaSeconds = 1.0f / 60.0f);
    void Stop();
    bool QuitRequested() const;

    engine::Engine& Engine() { return *engine_; }
    platform::Services& Services() { return *services_; }
    const AppOptions& Options() const { return options_; }

    // Every DevicePrefs key and value and the player document, as --dump-prefs prints them.
    static std::string DumpPrefs(const std::filesystem::path& dataDir);

    // The embedded conversation server, when no --server was given.
    server::ConversationServer* EmbeddedServer() const { return server_.get(); }
    // Draws the current frame into a PNG file, the reason on failure; set by the front end
    // before Start (sharing uses it). Empty: no frame can be drawn.
    std::function<std::string(const std::filesystem::path&)> screenshot;
    const ConversationSettings& Conversation() const { return conversation_; }
    // A reply, a send or a gem flight is still under way.
    bool Busy() const;

    // The graphics quality in force (made by Start). The GL renderer that draws the picture,
    // when a window has one, rates the machine for the automatic level.
    GraphicsQuality* Quality() { return quality_.get(); }
    void SetRendererName(std::string name);

    // Chooses the speech backend (espeak-ng), the sound output (the SDL2 device when one
    // opens, a null output otherwise) and with --speech-out the tap that keeps every utterance
    // and clip as a numbered WAV file; puts them into `services` and the engine's mixer.
    static void ChooseAudioAndSpeech(const AppOptions& options, platform::Services& services, engine::Engine& engine);
    // PocketSphinx with the domain model, listening to --mic-file or the SDL2 capture device.
    static std::unique_ptr<platform::SpeechRecognizer> MakeRecognizer(const AppOptions& options,
                                                                      engine::Engine& engine);

private:
    // How long the quit waits for saved-games work still under way.
    static constexpr std::chrono::milliseconds kQuitFlushLimit{2000};

    void BuildServices();
    // The effects and music players and the voice input panel, kept across the scenes.
    void AddSoundAndVoice();
    void StartConversationServer();
    // The push client for the push address in force (or none), and the inbox that takes its
    // notifications; before the menu's first frame, so the start-up tag goes through it.
    void StartPushChannel();
    void AddSocial();
    void RegisterScenes();
    static void AddPuzzlePanel();
    void StartGraphicsQuality();

    AppOptions options_;
    std::unique_ptr<server::ConversationServer> server_;
    ConversationSettings conversation_;
    std::unique_ptr<platform::Services> services_;
    std::unique_ptr<LumiPerformer> performer_;
    std::unique_ptr<PushInbox> pushInbox_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<GraphicsQuality> quality_;
    // The puzzle's match and win sounds (released before the engine goes).
    std::vector<engine::Connection> puzzleSounds_;
    std::string rendererName_;
    std::filesystem::path previousRoot_;
    std::chrono::seconds previousClockOffset_{0};
    bool started_ = false;
    bool stopped_ = false;
};

}  // namespace lumi
