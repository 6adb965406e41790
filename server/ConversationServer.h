#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ConversationEngine.h"
#include "HttpListener.h"
#include "ServerOptions.h"

namespace lumi::server {

class ConversationStore;
class PushListener;
class PushService;
class PushStore;
class OAuthProvider;
class RawListener;

// The conversation server the app talks to: HTTP "ui.php", "event.php" and the HEAD probe,
// plus the raw TCP listener, both answered from the rule script. Runs stand-alone
// (lumi-server) or inside the app.
class ConversationServer {
public:
    // Loads and checks the rules and opens the database; throws std::runtime_error with a clear message.
    explicit ConversationServer(ServerOptions options);
    ~ConversationServer();  // stops
    ConversationServer(const ConversationServer&) = delete;
    ConversationServer& operator=(const ConversationServer&) = delete;

    // Binds and serves on background threads; returns once both listeners accept. Throws if a bind fails.
    void Start();
    void Stop();  // idempotent; joins the threads

    int HttpPort() const { return httpPort; }
    int RawPort() const;
    std::string BaseUrl() const;         // "http://HOST:PORT/"; the client appends "ui.php"
    std::uint64_t StoreCommits() const;  // synced commits of the database so far
    // The push channel, when the options turn it on: "http://HOST:PORT/", or empty.
    std::string PushUrl() const;
    int PushPort() const;
    PushService* Push() const { return pushService.get(); }

    // One request to "ui.php" or "event.php", as the HTTP side hands it over on a worker thread;
    // a chat turn answers once its writes are durable, without holding the worker. Also what an
    // in-process driver (a fuzzer) calls, with or without Start.
    void Handle(const HttpListener::Request& request, HttpListener::Reply respond);

private:
    void Log(std::string_view line) const;
    static std::optional<HttpListener::Answer> QuickAnswer(const HttpListener::Request& request);

    ConversationEngine::Started ChatTurn(const HttpListener::Request& request);
    std::string EventPost(const HttpListener::Request& request);

    ServerOptions options;
    std::unique_ptr<ConversationStore> store;
    std::unique_ptr<ConversationEngine> engine;
    std::unique_ptr<OAuthProvider> social;  // the sign-in provider, when it has a file
    std::unique_ptr<RawListener> raw;
    std::unique_ptr<HttpListener> http;
    std::unique_ptr<PushStore> pushStore;
    std::unique_ptr<PushService> pushService;
    std::unique_ptr<PushListener> push;
    int httpPort = 0;
    bool running = false;
};

}  // namespace lumi::server
