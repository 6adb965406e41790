#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace lumi::server {

class WorkerPool;

// The HTTP/1.1 side: Boost.Beast over Boost.Asio, one event loop per thread, each connection a
// coroutine. Requests are parsed strictly and bounded in size and time; ambiguous ones are
// refused and their connection closed. Work that may block is handed to a bounded worker pool,
// and a full pool or too many connections is answered 503 with Retry-After, never by waiting.
class HttpListener {
public:
    struct Request {
        std::string method;  // "GET", "HEAD", "POST", ...
        std::string path;    // without the query
        std::string contentType;
        std::string authorization;  // the Authorization field, as sent
        std::string body;
        std::string query;          // after the "?", still escaped
    };
    struct Answer {
        Answer() = default;
        Answer(int status, std::string body, std::string contentType = {}, std::string location = {})
            : status(status), body(std::move(body)), contentType(std::move(contentType)), location(std::move(location)) {}
        int status = 200;
        std::string body;
        std::string contentType = "text/plain; charset=utf-8";  // empty: plain UTF-8 text too
        std::string location;                                    // sent as Location when set (redirects)
    };
    // Answers on the event loop; nullopt hands the request to the worker pool's handler.
    using QuickHandler = std::function<std::optional<Answer>(const Request&)>;
    // Runs on a worker thread; may block on the database.
    using WorkHandler = std::function<Answer(const Request&)>;
    using LogFunction = std::function<void(std::string_view)>;
    // Hands a request's answer back to its connection, from any thread, once; the connection
    // waits meanwhile without holding a thread. Dropped uncalled, it answers 503.
    using Reply = std::function<void(Answer)>;
    // Runs on a worker thread and may keep `reply` to answer later (a long poll).
    using DeferredHandler = std::function<void(const Request&, Reply reply)>;

    struct Limits {
        std::chrono::milliseconds headerTime{5000};  // from a request's first byte to its header's end
        std::chrono::milliseconds idleTime{15000};   // a kept-alive connection waiting for its next request
        std::chrono::milliseconds bodyTime{10000};   // reading the body after the header
        std::chrono::milliseconds writeTime{10000};  // writing one answer
        std::size_t maxBodyBytes = 64 * 1024;
        std::size_t maxHeaderBytes = 8 * 1024;  // request line and all header fields together
        std::size_t maxHeaderFields = 64;
        std::size_t readChunk = 4096;  // bytes made room for per read; small requests want less
        std::size_t maxConnections = 10000;
        int backlog = 4096;
        std::size_t loops = 0;  // event loops; 0 = one per core
        // Worker threads; 0 = one per core. Work that waits (a turn's commit, a long poll) answers
        // through a deferred reply, so workers only compute.
        std::size_t workers = 0;
        std::size_t maxQueued = 4096;  // requests waiting for a worker before 503
        // A larger body bound for the paths that take uploads; 0 (or no function) = maxBodyBytes.
        std::function<std::size_t(std::string_view path)> bodyLimitFor;
    };

    HttpListener(QuickHandler quick, WorkHandler work, LogFunction log, Limits limits);
    HttpListener(QuickHandler quick, DeferredHandler deferred, LogFunction log, Limits limits);
    ~HttpListener();  // stops
    HttpListener(const HttpListener&) = delete;
    HttpListener& operator=(const HttpListener&) = delete;

    // Requests the deferred handler answers on the connection's own loop, skipping the hop to a
    // worker: only for work that never blocks. Set before Start.
    void RunOnLoop(std::function<bool(const Request&)> check) { onLoop = std::move(check); }

    // Binds and starts the loops; throws std::runtime_error when the address cannot be bound.
    void Start(const std::string& host, int port);
    void Stop();  // idempotent
    int Port() const { return boundPort; }

private:
    struct Loops;
    struct Gate;
    class Session;

    QuickHandler quick;
    DeferredHandler deferred;
    std::function<bool(const Request&)> onLoop;
    LogFunction log;
    Limits limits;
    std::unique_ptr<WorkerPool> pool;
    std::unique_ptr<Loops> loops;
    std::shared_ptr<Gate> gate;  // closed at Stop, so a late reply never reaches a loop that is gone
    std::vector<std::thread> threads;
    std::atomic<std::size_t> connections{0};
    int boundPort = 0;
};

}  // namespace lumi::server
