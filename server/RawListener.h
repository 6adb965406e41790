#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumi::server {

class WorkerPool;

// The plain TCP listener: a peer sends user NUL bot NUL data NUL and receives one reply of at
// most 2000 bytes, then the connection closes. Connections live on Asio event loops, each a
// coroutine whose whole exchange is bounded in time; the handler runs on a small worker pool.
// Only a few connections are served or waiting at once; the rest are closed at once.
class RawListener {
public:
    // Returns the reply for (user, bot, data); may throw std::invalid_argument for bad data.
    using Handler = std::function<std::string(const std::string&, const std::string&, const std::string&)>;
    using LogFunction = std::function<void(std::string_view)>;

    struct Limits {
        std::size_t maxUserBytes = 256;
        std::size_t maxBotBytes = 64;
        std::size_t maxDataBytes = 8 * 1024;
        std::size_t maxReplyBytes = 2000;
        std::chrono::milliseconds exchangeTime{3000};  // whole read and write of one connection
        std::size_t workers = 4;                       // handler threads
        std::size_t maxWaiting = 16;                   // connections beyond the workers' before refusing
        std::size_t loops = 1;                         // event loops
    };

    RawListener(Handler handler, LogFunction log, Limits limits);
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    // Binds and starts accepting; throws std::runtime_error when the address cannot be bound.
    void Start(const std::string& host, int port);
    void Stop();  // idempotent
    int Port() const { return boundPort; }

private:
    struct Loops;
    class Exchange;

    Handler handler;
    LogFunction log;
    Limits limits;
    std::unique_ptr<WorkerPool> pool;
    std::unique_ptr<Loops> loops;
    std::vector<std::thread> threads;
    std::atomic<std::size_t> connections{0};
    int boundPort = 0;
};

}  // namespace lumi::server
