/*
 * Serves one request per TCP connection on Asio event loops, with the handler run on a separate
 * pool of threads. Start binds, spawns an accept coroutine on the first loop and deals accepted
 * sockets out to the loops in turn. Each connection becomes an Exchange that feeds a RawMessage
 * until it is complete, waits for the worker's reply and writes it. The connection counter is
 * shared by the accept loop and the exchanges and caps how many exist at once. Stop halts the
 * loops before the pool and frees the loops last, because running handlers still post to them.
 */
#include "RawListener.h"

#include <utility>  // Boost 1.74's awaitable.hpp uses std::exchange without it

#include <boost/asio.hpp>

#include <exception>
#include <optional>
#include <stdexcept>

#include "InputText.h"
#include "RawMessage.h"
#include "WorkerPool.h"

namespace lumi::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

}  // namespace

// The event loops with what keeps them running. Members are destroyed in reverse order, so the
// acceptor and the work guards go while the io_contexts they refer to still exist.
struct RawListener::Loops {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::unique_ptr<tcp::acceptor> acceptor;  // on contexts[0]; declared last so it goes first
};

// One connection: reads the message, has it answered on a worker, writes the reply, closes.
class RawListener::Exchange : public std::enable_shared_from_this<Exchange> {
public:
    Exchange(RawListener& owner, tcp::socket socket)
        : owner(owner), socket(std::move(socket)), deadline(this->socket.get_executor()) {}
    // Gives back the slot the accept loop took with ++connections. An Exchange is made only after
    // that increment stood, so each slot is returned once; the owner must outlive the exchange.
    ~Exchange() { --owner.connections; }

    asio::awaitable<void> Run() {
        auto self = shared_from_this();
        // The whole exchange is bounded: past the time, the socket is closed under the reads.
        deadline.expires_after(owner.limits.exchangeTime);
        // The wait handler owns a reference to the exchange, so the object lives until the timer
        // fires or is cancelled. A cancelled wait arrives with ec set and leaves the socket alone.
        deadline.async_wait([self](const boost::system::error_code& ec) {
            if (!ec) {
                boost::system::error_code ignored;
                self->socket.close(ignored);
            }
        });
        // However the exchange ends, the connection closes now and the timer lets go of it.
        struct Ending {
            Exchange& exchange;
            ~Ending() {
                boost::system::error_code ignored;
                exchange.socket.close(ignored);
                exchange.deadline.cancel();
            }
        } ending{*this};
        const Limits& limits = owner.limits;
        RawMessage message({limits.maxUserBytes, limits.maxBotBytes, limits.maxDataBytes});
        char buffer[4096];
        boost::system::error_code ec;
        while (message.Current() == RawMessage::State::Incomplete) {
            const std::size_t n =
                co_await socket.async_read_some(asio::buffer(buffer), asio::redirect_error(use_awaitable, ec));
            // The timer's close ends a pending read with an error other than eof, which lets the
            // log tell a peer that hung up from one that ran out of time.
            if (ec) {
                Log(ec == asio::error::eof ? "Raw message ended before its third NUL, connection dropped"
                                           : "Raw message not complete in time, connection dropped");
                co_return;
            }
            if (message.Feed(std::string_view(buffer, n)) == RawMessage::State::TooLong) {
                Log("Raw message over its size limit, connection dropped");
                co_return;
            }
        }
        std::string reply = message.Refusal();
        if (reply.empty()) {
            std::optional<std::string> answered = co_await OnWorker(message.Fields());
            if (!answered) {
                Log("Raw listener busy, connection dropped");
                co_return;
            }
            reply = std::move(*answered);
        }
        reply = InputText::TruncateUtf8(reply, limits.maxReplyBytes);
        co_await asio::async_write(socket, asio::buffer(reply), asio::redirect_error(use_awaitable, ec));
        // Let the reply leave before the close, so the peer sees data and not a reset.
        if (!ec) socket.shutdown(tcp::socket::shutdown_send, ec);
    }

private:
    void Log(std::string_view line) const {
        if (owner.log) owner.log(line);
    }

    // The handler's reply from a worker thread, resumed on this connection's loop; nullopt when
    // the pool cannot take it.
    asio::awaitable<std::optional<std::string>> OnWorker(std::vector<std::string> fields) {
        RawListener& listener = owner;
        co_return co_await asio::async_initiate<decltype(use_awaitable), void(std::optional<std::string>)>(
            [&listener, &fields](auto handler) {
                // The awaitable handler can only be moved, while resume is copied into the job and
                // kept here for the case of a full queue, so a shared pointer holds it.
                auto shared = std::make_shared<decltype(handler)>(std::move(handler));
                auto resume = [shared](std::optional<std::string> reply) {
                    auto executor = asio::get_associated_executor(*shared);
                    // Posting to the handler's own executor brings the coroutine back to its
                    // connection's loop, so the socket is not touched from a worker thread.
                    asio::post(executor, [shared, reply = std::move(reply)]() mutable { (*shared)(std::move(reply)); });
                };
                const bool queued = listener.pool->Submit([&listener, resume, fields = std::move(fields)] {
                    std::string reply;
                    try {
                        reply = listener.handler(fields[0], fields[1], fields[2]);
                    } catch (const std::invalid_argument& error) {
                        reply = std::string("error: ") + error.what();
                    } catch (const std::exception& error) {
                        if (listener.log) listener.log(std::string("Raw message failed: ") + error.what());
                        reply = "error: the server could not handle the message";
                    }
                    resume(std::move(reply));
                });
                if (!queued) resume(std::nullopt);
            },
            use_awaitable);
    }

    RawListener& owner;
    tcp::socket socket;
    asio::steady_timer deadline;
};

RawListener::RawListener(Handler handler, LogFunction log, Limits limits)
    : handler(std::move(handler)), log(std::move(log)), limits(limits) {}

RawListener::~RawListener() { Stop(); }

void RawListener::Start(const std::string& host, int port) {
    auto made = std::make_unique<Loops>();
    for (std::size_t i = 0; i < std::max<std::size_t>(1, limits.loops); ++i) {
        // One thread runs each context, hence the hint of 1; the guard keeps run() from returning
        // while the loop has no connections.
        made->contexts.push_back(std::make_unique<asio::io_context>(1));
        made->guards.push_back(asio::make_work_guard(*made->contexts.back()));
    }
    const std::string where = host + ":" + std::to_string(port);
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(host), static_cast<unsigned short>(port));
        made->acceptor = std::make_unique<tcp::acceptor>(*made->contexts[0]);
        made->acceptor->open(endpoint.protocol());
        made->acceptor->set_option(asio::socket_base::reuse_address(true));
        made->acceptor->bind(endpoint);
        made->acceptor->listen(static_cast<int>(limits.workers + limits.maxWaiting));
        // With port 0 the system picks a free port, so the number is read back from the socket.
        boundPort = made->acceptor->local_endpoint().port();
    } catch (const boost::system::system_error& error) {
        throw std::runtime_error("raw listener: cannot bind " + where + ": " + error.code().message());
    }
    // The handler's queue holds what waits beyond the workers; the connection count bounds it.
    pool = std::make_unique<WorkerPool>(limits.workers, limits.maxWaiting + limits.workers);
    // Nothing is stored in loops until the bind has worked, so after a failed bind the Stop in the
    // destructor returns at once.
    loops = std::move(made);

    tcp::acceptor& acceptor = *loops->acceptor;
    auto& contexts = loops->contexts;
    asio::co_spawn(
        *contexts[0],
        [this, &acceptor, &contexts]() -> asio::awaitable<void> {
            std::size_t next = 0;
            while (true) {
                asio::io_context& context = *contexts[next++ % contexts.size()];
                tcp::socket socket(context);
                boost::system::error_code ec;
                co_await acceptor.async_accept(socket, asio::redirect_error(use_awaitable, ec));
                if (ec == asio::error::operation_aborted) co_return;
                if (ec) continue;
                socket.set_option(tcp::no_delay(true), ec);
                // With the defaults 4 + 16 = 20 connections may exist: the 21st raises the counter
                // to 21, is counted back and closed without an Exchange.
                if (++connections > limits.workers + limits.maxWaiting) {
                    --connections;
                    socket.close(ec);
                    if (log) log("Raw listener busy, connection refused");
                    continue;
                }
                auto exchange = std::make_shared<Exchange>(*this, std::move(socket));
                asio::co_spawn(context, [exchange]() { return exchange->Run(); }, asio::detached);
            }
        },
        asio::detached);
    for (auto& context : contexts) threads.emplace_back([&context] { context->run(); });
}

void RawListener::Stop() {
    if (!loops) return;
    // The loop threads are joined before the pool stops, so no connection can submit new work to
    // it. Stop must not be called from a loop thread, which would have to join itself.
    for (auto& context : loops->contexts) context->stop();
    for (auto& thread : threads) thread.join();
    threads.clear();
    // Handlers still running finish and post to loops that no longer run; those are dropped below.
    pool->Stop();
    pool.reset();
    loops.reset();
}

}  // namespace lumi::server
