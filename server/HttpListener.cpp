#include "HttpListener.h"

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "WorkerPool.h"

namespace lumi::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

constexpr std::size_t kReadChunk = 4096;
constexpr std::size_t kMaxDrainBytes = 256 * 1024;
constexpr auto kDrainTime = std::chrono::seconds(1);

const char* kBusy = "the server is busy, try again shortly\n";

// RFC 9112 leaves these to the recipient; a strict server refuses them so no proxy in front
// can read the same bytes as a different request: control bytes (NUL among them) and 0xFF
// anywhere in the header, a CR or LF that is not part of a CRLF, and obsolete line folding.
bool HeaderIsUnambiguous(std::string_view header) {
    for (std::size_t i = 0; i < header.size(); ++i) {
        const auto c = static_cast<unsigned char>(header[i]);
        if (c == '\r') {
            if (i + 1 >= header.size() || header[i + 1] != '\n') return false;
            continue;
        }
        if (c == '\n') {
            if (i == 0 || header[i - 1] != '\r') return false;
            // A field line that starts with a blank continues the one before it.
            if (i + 1 < header.size() && (header[i + 1] == ' ' || header[i + 1] == '\t')) return false;
            continue;
        }
        if ((c < 0x20 && c != '\t') || c == 0x7f || c == 0xff) return false;
    }
    return true;
}

// Where the header ends (just past its blank line), or npos while it is incomplete.
std::size_t HeaderEnd(std::string_view bytes) {
    const std::size_t at = bytes.find("\r\n\r\n");
    if (at != std::string_view::npos) return at + 4;
    // A bare LF blank line would never end in CRLF CRLF; stop there and let the check refuse it.
    const std::size_t bare = bytes.find("\n\n");
    return bare == std::string_view::npos ? std::string_view::npos : bare + 2;
}

}  // namespace

struct HttpListener::Gate {
    std::mutex mutex;
    bool open = true;
};

struct HttpListener::Loops {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::unique_ptr<tcp::acceptor> acceptor;  // on contexts[0]; declared last so it goes first
};

// One connection: reads requests one after another and answers each in order.
class HttpListener::Session {
public:
    // The acceptor has counted this connection already; it is uncounted when the session ends.
    Session(HttpListener& owner, tcp::socket socket, bool overLimit)
        : owner(owner), stream(std::move(socket)), overLimit(overLimit) {}
    ~Session() { --owner.connections; }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    asio::awaitable<void> Run() {
        if (overLimit) {
            co_await Refuse(503, kBusy);
            co_return;
        }
        try {
            while (co_await ServeOne()) {}
        } catch (const std::exception&) {
            // A reset, a time-out or a write to a closed peer: the connection simply ends.
        }
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.socket().close(ignored);
    }

private:
    std::string_view Buffered() const {
        const auto data = buffer.data();
        return {static_cast<const char*>(data.data()), data.size()};
    }

    asio::awaitable<std::size_t> ReadSome() {
        const std::size_t n = co_await stream.async_read_some(buffer.prepare(owner.limits.readChunk), use_awaitable);
        buffer.commit(n);
        co_return n;
    }

    struct Incoming {
        Request request;
        unsigned version = 11;
        bool keepAlive = false;
        bool headOnly = false;
    };

    // Named, not a temporary: GCC 12 destroys temporaries in a co_await expression twice.
    asio::awaitable<std::optional<Incoming>> RefuseRead(int status, std::string_view text) {
        co_await Refuse(status, text);
        co_return std::nullopt;
    }

    // Waits for the next request's first bytes without a read buffer, so an idle kept-alive
    // connection holds next to no memory; closes it after `idle`.
    asio::awaitable<void> AwaitNextRequest(std::chrono::milliseconds idle) {
        asio::steady_timer timer(stream.get_executor(), idle);
        auto& socket = stream.socket();
        // On time-out the wait below ends with an error; once cancelled this touches nothing.
        timer.async_wait([&socket](const beast::error_code& ec) {
            if (!ec) socket.cancel();
        });
        beast::error_code ec;
        co_await socket.async_wait(tcp::socket::wait_read, asio::redirect_error(use_awaitable, ec));
        timer.cancel();
        if (ec) throw beast::system_error(ec);
    }

    // Reads one request; nullopt when the connection is to be closed (refused or ended).
    asio::awaitable<std::optional<Incoming>> ReadRequest() {
        const Limits& limits = owner.limits;
        stream.expires_after(limits.headerTime);
        std::size_t headerEnd;
        while ((headerEnd = HeaderEnd(Buffered())) == std::string_view::npos) {
            if (buffer.size() > limits.maxHeaderBytes) co_return co_await RefuseRead(431, "request header too large\n");
            co_await ReadSome();
        }
        if (headerEnd > limits.maxHeaderBytes) co_return co_await RefuseRead(431, "request header too large\n");
        if (!HeaderIsUnambiguous(Buffered().substr(0, headerEnd)))
            co_return co_await RefuseRead(400, "malformed request header\n");

        http::request_parser<http::string_body> parser;
        parser.header_limit(static_cast<std::uint32_t>(limits.maxHeaderBytes));
        const std::size_t bodyLimit = BodyLimitFor(Buffered().substr(0, headerEnd));
        parser.body_limit(bodyLimit);
        beast::error_code ec;
        const std::size_t used = parser.put(asio::buffer(buffer.data().data(), headerEnd), ec);
        if (ec == http::error::body_limit) co_return co_await RefuseRead(413, "request body too large\n");
        if (ec || !parser.is_header_done()) co_return co_await RefuseRead(400, "malformed request header\n");
        buffer.consume(used);

        const auto& header = parser.get();
        if (static_cast<std::size_t>(std::distance(header.begin(), header.end())) > limits.maxHeaderFields)
            co_return co_await RefuseRead(431, "too many header fields\n");
        const bool hasLength = header.count(http::field::content_length) > 0;
        const bool hasCoding = header.count(http::field::transfer_encoding) > 0;
        // Both framings at once, or a coding that does not end in chunked, leave the body's end unclear.
        if ((hasLength && hasCoding) || (hasCoding && !parser.chunked()))
            co_return co_await RefuseRead(400, "ambiguous message framing\n");

        if (!parser.is_done()) {
            if (beast::iequals(header[http::field::expect], "100-continue")) {
                static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
                stream.expires_after(limits.writeTime);
                co_await asio::async_write(stream, asio::buffer(kContinue.data(), kContinue.size()), use_awaitable);
            }
            stream.expires_after(limits.bodyTime);
            co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
            if (ec == http::error::body_limit) co_return co_await RefuseRead(413, "request body too large\n");
            if (ec == beast::error::timeout || ec == http::error::end_of_stream || ec == asio::error::eof ||
                ec == asio::error::connection_reset)
                co_return std::nullopt;
            if (ec) co_return co_await RefuseRead(400, "malformed request body\n");
        }

        auto message = parser.release();
        Incoming incoming;
        Request& request = incoming.request;
        request.method = std::string(message.method_string());
        const std::string_view target(message.target().data(), message.target().size());
        request.path = std::string(target.substr(0, target.find('?')));
        request.contentType = std::string(message[http::field::content_type]);
        if (const std::size_t mark = target.find('?'); mark != std::string_view::npos)
            request.query = std::string(target.substr(mark + 1));
        request.authorization = std::string(message[http::field::authorization]);
        request.body = std::move(message.body());
        incoming.version = message.version();
        incoming.keepAlive = message.keep_alive();
        incoming.headOnly = message.method() == http::verb::head;
        co_return incoming;
    }

    // Serves one request; false when the connection is to be closed. The parser and its
    // buffers are gone before the answer is awaited, so a held request costs little.
    asio::awaitable<bool> ServeOne() {
        // Idle between requests in this small frame, not in the reader's large one.
        if (buffer.size() == 0) {
            co_await AwaitNextRequest(owner.limits.idleTime);
            co_await ReadSome();
        }
        std::optional<Incoming> incoming = co_await ReadRequest();
        if (!incoming) co_return false;
        if (buffer.size() == 0) buffer.shrink_to_fit();
        std::optional<Answer> answer = owner.quick ? owner.quick(incoming->request) : std::nullopt;
        bool busy = false;
        if (!answer) {
            answer = co_await OnWorker(std::move(incoming->request));
            busy = !answer;
        }
        if (busy) answer = Answer{503, kBusy};
        co_await Write(incoming->version, *answer, incoming->keepAlive, incoming->headOnly);
        co_return incoming->keepAlive;
    }

    // The body bound for the request line's path.
    std::size_t BodyLimitFor(std::string_view header) const {
        const Limits& limits = owner.limits;
        if (!limits.bodyLimitFor) return limits.maxBodyBytes;
        const std::size_t start = header.find(' ');
        const std::size_t end = start == std::string_view::npos ? start : header.find_first_of(" ?", start + 1);
        if (end == std::string_view::npos) return limits.maxBodyBytes;
        const std::size_t limit = limits.bodyLimitFor(header.substr(start + 1, end - start - 1));
        return limit ? limit : limits.maxBodyBytes;
    }

    // The deferred handler's answer, given on a worker thread or later from anywhere, resumed on
    // this connection's loop; nullopt when the pool's queue is full.
    asio::awaitable<std::optional<Answer>> OnWorker(Request request) {
        HttpListener& listener = owner;
        co_return co_await asio::async_initiate<decltype(use_awaitable),
                                                void(std::exception_ptr, std::optional<Answer>)>(
            [&listener, &request](auto handler) {
                using Handler = decltype(handler);
                // Resumes the connection once, whoever answers first: the reply, an exception, or
                // the last copy of an unanswered reply going away.
                struct Once {
                    std::shared_ptr<Handler> handler;
                    std::shared_ptr<Gate> gate;
                    std::atomic<bool> done{false};
                    void Resume(std::exception_ptr error, std::optional<Answer> answer) {
                        if (done.exchange(true)) return;
                        std::lock_guard lock(gate->mutex);
                        if (!gate->open) return;
                        auto executor = asio::get_associated_executor(*handler);
                        asio::post(executor, [h = handler, error, answer = std::move(answer)]() mutable {
                            (*h)(error, std::move(answer));
                        });
                    }
                    ~Once() { Resume(nullptr, Answer{503, kBusy}); }
                };
                auto once = std::make_shared<Once>();
                once->handler = std::make_shared<Handler>(std::move(handler));
                once->gate = listener.gate;
                const bool here = listener.onLoop && listener.onLoop(request);
                auto job = [&listener, once, request = std::move(request)]() mutable {
                    try {
                        listener.deferred(request, [once](Answer answer) { once->Resume(nullptr, std::move(answer)); });
                    } catch (...) {
                        once->Resume(std::current_exception(), std::nullopt);
                    }
                };
                if (here) {
                    job();
                } else if (!listener.pool->Submit(std::move(job))) {
                    once->Resume(nullptr, std::nullopt);
                }
            },
            use_awaitable);
    }

    asio::awaitable<void> Write(unsigned version, const Answer& answer, bool keepAlive, bool headOnly) {
        http::response<http::string_body> response{static_cast<http::status>(answer.status), version};
        response.set(http::field::content_type,
                     answer.contentType.empty() ? "text/plain; charset=utf-8" : answer.contentType);
        if (!answer.location.empty()) response.set(http::field::location, answer.location);
        if (answer.status == 503) response.set(http::field::retry_after, "1");
        response.keep_alive(keepAlive);
        if (headOnly) {
            response.content_length(answer.body.size());
        } else {
            response.body() = answer.body;
            response.prepare_payload();
        }
        stream.expires_after(owner.limits.writeTime);
        co_await http::async_write(stream, response, use_awaitable);
    }

    // Answers and closes. The peer may still be sending what was refused, so its bytes are
    // read and dropped for a moment: closing on unread data would reset the connection and
    // lose the answer.
    asio::awaitable<bool> Refuse(int status, std::string_view text) {
        beast::error_code ec;
        // Named, not a temporary: GCC 12 destroys temporaries in a co_await expression twice.
        const Answer answer{status, std::string(text)};
        co_await Write(11, answer, false, false);
        stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        stream.expires_after(kDrainTime);
        char sink[kReadChunk];
        std::size_t total = 0;
        while (total < kMaxDrainBytes) {
            const std::size_t n =
                co_await stream.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
            if (ec) break;
            total += n;
        }
        co_return false;
    }

    HttpListener& owner;
    beast::tcp_stream stream;
    bool overLimit;
    beast::flat_buffer buffer;
};

HttpListener::HttpListener(QuickHandler quick, WorkHandler work, LogFunction log, Limits limits)
    : HttpListener(std::move(quick),
                   DeferredHandler([work = std::move(work)](const Request& request, Reply reply) {
                       reply(work(request));
                   }),
                   std::move(log), limits) {}

HttpListener::HttpListener(QuickHandler quick, DeferredHandler deferred, LogFunction log, Limits limits)
    : quick(std::move(quick)), deferred(std::move(deferred)), log(std::move(log)), limits(limits) {
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    if (this->limits.loops == 0) this->limits.loops = cores;
    if (this->limits.workers == 0) this->limits.workers = cores;
}

HttpListener::~HttpListener() { Stop(); }

void HttpListener::Start(const std::string& host, int port) {
    if (loops) return;
    auto made = std::make_unique<Loops>();
    for (std::size_t i = 0; i < limits.loops; ++i) {
        made->contexts.push_back(std::make_unique<asio::io_context>(1));
        made->guards.push_back(asio::make_work_guard(*made->contexts.back()));
    }
    const std::string where = "cannot bind HTTP " + host + ":" + std::to_string(port);
    try {
        tcp::resolver resolver(*made->contexts[0]);
        const auto endpoints = resolver.resolve(host, std::to_string(port), tcp::resolver::numeric_service);
        if (endpoints.empty()) throw std::runtime_error(where + ": no such address");
        const tcp::endpoint endpoint = endpoints.begin()->endpoint();
        made->acceptor = std::make_unique<tcp::acceptor>(*made->contexts[0]);
        made->acceptor->open(endpoint.protocol());
        made->acceptor->set_option(asio::socket_base::reuse_address(true));
        made->acceptor->bind(endpoint);
        made->acceptor->listen(limits.backlog);
        boundPort = made->acceptor->local_endpoint().port();
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error(where + ": " + error.code().message());
    }
    pool = std::make_unique<WorkerPool>(limits.workers, limits.maxQueued);
    gate = std::make_shared<Gate>();
    loops = std::move(made);

    tcp::acceptor& acceptor = *loops->acceptor;
    auto& contexts = loops->contexts;
    asio::co_spawn(
        *contexts[0],
        [this, &acceptor, &contexts]() -> asio::awaitable<void> {
            std::size_t next = 0;
            while (acceptor.is_open()) {
                tcp::socket socket(*contexts[next++ % contexts.size()]);
                beast::error_code ec;
                co_await acceptor.async_accept(socket, asio::redirect_error(use_awaitable, ec));
                if (ec == asio::error::operation_aborted) co_return;
                if (ec) {
                    // Out of descriptors, most likely: let the open connections finish before accepting more.
                    asio::steady_timer pause(*contexts[0], std::chrono::milliseconds(50));
                    co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
                    continue;
                }
                socket.set_option(tcp::no_delay(true), ec);
                auto executor = socket.get_executor();
                const bool overLimit = ++connections > limits.maxConnections;
                auto session = std::make_shared<Session>(*this, std::move(socket), overLimit);
                asio::co_spawn(
                    executor, [session]() { return session->Run(); }, asio::detached);
            }
        },
        asio::detached);
    for (auto& context : contexts) threads.emplace_back([&context] { context->run(); });
}

void HttpListener::Stop() {
    if (!loops) return;
    {
        std::lock_guard lock(gate->mutex);
        gate->open = false;
    }
    for (auto& context : loops->contexts) context->stop();
    for (auto& thread : threads) thread.join();
    threads.clear();
    // Jobs still running finish and post to loops that no longer run; those are dropped below.
    pool->Stop();
    pool.reset();
    loops.reset();
}

}  // namespace lumi::server
