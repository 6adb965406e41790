#pragma once

#include "app/AppOptions.h"
#include "app/ConversationSettings.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "platform/services/Services.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace lumi::server {
class ConversationServer;
}

namespace lumi {

class LumiPerformer;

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

    // Chooses the speech backend (espeak-ng), the sound output (the SDL2 device when one
    // opens, a null output otherwise) and with --speech-out the tap that keeps every utterance
    // and clip as a numbered WAV file; puts them into `services` and the engine's mixer.
    static void ChooseAudioAndSpeech(const AppOptions& options, platform::Services& services, engine::Engine& engine);

private:
    // How long the quit waits for saved-games work still under way.
    static constexpr std::chrono::milliseconds kQuitFlushLimit{2000};

    void BuildServices();
    void StartConversationServer();
    void AddSocial();
    void RegisterScenes();
    static void AddPuzzlePanel();

    AppOptions options_;
    std::unique_ptr<server::ConversationServer> server_;
    ConversationSettings conversation_;
    std::unique_ptr<platform::Services> services_;
    std::unique_ptr<LumiPerformer> performer_;
    std::unique_ptr<engine::Engine> engine_;
    bool started_ = false;
    bool stopped_ = false;
};

}  // namespace lumi
