#pragma once

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace lumi::platform::testing {

// A cpp-httplib server on a free port of 127.0.0.1, running on its own thread for one test.
class LoopbackHttpServer {
public:
    LoopbackHttpServer() { server.set_tcp_nodelay(true); }
    ~LoopbackHttpServer() { Stop(); }

    // Call after adding the handlers.
    void Start() {
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) throw std::runtime_error("test server could not bind");
        thread_ = std::thread([this] { server.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server.is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        if (!server.is_running()) throw std::runtime_error("test server did not start");
    }
    void Stop() {
        if (!thread_.joinable()) return;
        server.stop();
        thread_.join();
    }
    std::string Url(const std::string& path = "/") const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    httplib::Server server;
    int port = 0;

private:
    std::thread thread_;
};

}  // namespace lumi::platform::testing
