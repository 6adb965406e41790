#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "engine/AsyncOperation.h"

namespace lumi::platform {

// Where the browser hands the sign-in back: a one-shot HTTP listener on 127.0.0.1 and a free
// port. It answers the first request for its path with a page telling the user to return to
// the app, and gives the request's query to the main thread.
class LoopbackRedirect {
public:
    struct Result {
        bool arrived = false;
        std::string error;  // why nothing arrived
        std::map<std::string, std::string> query;
    };

    // Binds; throws std::runtime_error when no loopback port can be had.
    explicit LoopbackRedirect(std::weak_ptr<engine::MainThreadQueue> mainThread);
    ~LoopbackRedirect();  // stops waiting
    LoopbackRedirect(const LoopbackRedirect&) = delete;
    LoopbackRedirect& operator=(const LoopbackRedirect&) = delete;

    int Port() const { return port_; }
    std::string RedirectUri() const;
    // Waits on a thread of its own, at most `timeout` of wall time. Call once.
    engine::AsyncOperation<Result> Wait(std::chrono::milliseconds timeout);

    // "a=1&b=%20" into fields ("+" is a blank); false on a broken escape.
    static bool ParseQuery(std::string_view text, std::map<std::string, std::string>& out);

private:
    void Serve(engine::AsyncOperation<Result> operation, std::chrono::milliseconds timeout);

    std::weak_ptr<engine::MainThreadQueue> mainThread_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace lumi::platform
