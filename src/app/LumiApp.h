#pragma once

#include "app/AppOptions.h"
#include "app/ConversationSettings.h"
#include "engine/Engine.h"
#include "engine/LogSink.h"
#include "platform/services/Services.h"

#include <functional>
#include <memory>
#include <string>

namespace lumi::server {
class ConversationServer;
}

namespace lumi {

class AvatarServices;

// Composes the engine, the platform services and the scenes. Start() brings the app to its
// first frame of the menu scene; Frame() steps it; Stop() quits the way a user's quit does.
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

    // One line per happening for the terminal front end ("[scene] U_ElfHouse", ...).
    std::function<void(const std::string& line)> output;
    void Emit(const std::string& line) const;

    // Every DevicePrefs key and value and the player document, as --dump-prefs prints them.
    static std::string DumpPrefs(const std::filesystem::path& dataDir);

    // The embedded conversation server, when no --server was given.
    server::ConversationServer* EmbeddedServer() const { return server_.get(); }
    const ConversationSettings& Conversation() const { return conversation_; }
    // A reply, a send or a gem flight is still under way.
    bool Busy() const;

private:
    void BuildServices();
    void StartConversationServer();
    void RegisterScenes();

    AppOptions options_;
    std::unique_ptr<server::ConversationServer> server_;
    ConversationSettings conversation_;
    std::unique_ptr<platform::Services> services_;
    std::unique_ptr<AvatarServices> avatar_;
    std::unique_ptr<engine::Engine> engine_;
    bool started_ = false;
    bool stopped_ = false;
};

}  // namespace lumi
