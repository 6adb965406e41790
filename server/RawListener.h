#pragma once

#include "engine/FileDescriptor.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumi::server {

// The plain TCP listener: a peer sends user NUL bot NUL data NUL and receives one reply of at
// most 2000 bytes, then the connection closes. Reads are bounded in size and time, and only a
// few connections are served or waiting at once; the rest are closed at once.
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
        std::size_t workers = 4;
        std::size_t maxWaiting = 16;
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
    void AcceptLoop();
    void WorkerLoop();
    void Serve(int fd);

    Handler handler;
    LogFunction log;
    Limits limits;
    engine::FileDescriptor listenFd;
    engine::FileDescriptor wakeFd;  // eventfd that ends every wait when stopping
    int boundPort = 0;
    bool stopping = false;
    std::mutex mutex;
    std::condition_variable queued;
    std::deque<engine::FileDescriptor> waiting;
    std::thread acceptor;
    std::vector<std::thread> workers;
};

}  // namespace lumi::server
