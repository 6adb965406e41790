#pragma once

#include <optional>
#include <string>

#include "HttpListener.h"

namespace lumi::server {

class PushService;

// The operators' side of the push channel, on the push address: POST /admin/push sends a
// notification, GET /admin/installations/ID shows one installation. Every request needs
// "Authorization: Bearer TOKEN"; with no token configured it is closed (403), never open.
// The service carries data and does not judge it: puzzles are checked by whoever sends them
// and by the app.
class AdminApi {
public:
    // An empty token closes the interface.
    AdminApi(PushService& service, std::string token);

    static bool Handles(const std::string& path) { return path.starts_with("/admin/"); }
    // Runs on a worker thread.
    HttpListener::Answer Handle(const HttpListener::Request& request);

private:
    bool Authorized(const std::string& header) const;
    HttpListener::Answer Push(const std::string& body);
    HttpListener::Answer Show(const std::string& id);

    PushService& service;
    std::string token;
};

}  // namespace lumi::server
