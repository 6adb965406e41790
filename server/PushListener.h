#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "HttpListener.h"

namespace lumi::server {

class AdminApi;
class PushService;

// The push address: the app-facing endpoints and the admin interface on a listener of its
// own, so thousands of held polls never take a thread or a slot of the conversation side.
//
//   POST /push/register {"tags": {...}}                     -> {"id", "secret"}
//   POST /push/poll   {"id", "secret", "ack": [...], "seen": [...]}
//                     -> held up to 25 s -> {"notifications": [{"id", "body", "data"}]}
//   POST /push/update {"id", "secret", "ack": [...], "tags": {...}} -> {"ok": true} at once
//
// "seen" lists what the app has received on this connection and is still handling: those are
// not sent again meanwhile. Unknown credentials answer 401, so an app whose installation the
// server lost registers anew.
class PushListener {
public:
    struct Config {
        std::size_t maxConnections = 20000;
        std::string adminToken;  // empty: the admin interface answers 403
    };

    PushListener(PushService& service, Config config, HttpListener::LogFunction log);
    ~PushListener();
    PushListener(const PushListener&) = delete;
    PushListener& operator=(const PushListener&) = delete;

    // Throws std::runtime_error when the address cannot be bound.
    void Start(const std::string& host, int port);
    void Stop();
    int Port() const;

private:
    void Handle(const HttpListener::Request& request, HttpListener::Reply reply);

    PushService& service;
    std::unique_ptr<AdminApi> admin;
    std::unique_ptr<HttpListener> http;
};

}  // namespace lumi::server
