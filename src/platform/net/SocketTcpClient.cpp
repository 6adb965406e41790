/*
 * Carries out one TCP exchange at a time on a worker thread: resolve, connect, send, read a reply,
 * close. Exchange checks the request on the caller's thread and posts a job; Perform then drives a
 * Connection that lives on its stack and turns an ExchangeFailure into fields of the result.
 * Sockets are non-blocking, so connecting, sending and receiving do their waiting in Wait, which
 * polls the socket together with one eventfd shared by the whole client. The destructor makes that
 * eventfd readable to cut a wait short.
 */
#include "platform/net/SocketTcpClient.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace lumi::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Why an exchange stopped early; the message becomes TcpResult::error.
struct ExchangeFailure {
    std::string message;
    bool timedOut = false;
};

std::string ErrnoText(int error) { return std::system_category().message(error); }

const char* const kShutDown = "TCP client shut down before the exchange ended";

engine::FileDescriptor NewWakeFd() {
    // The counter starts at 0, so the descriptor isn't readable yet. Nothing here reads it back,
    // so one write keeps it readable for later waits too.
    engine::FileDescriptor fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!fd) throw std::runtime_error("eventfd failed: " + ErrnoText(errno));
    return fd;
}

// Clamped at 0 because poll takes a negative time-out as "wait for ever". Fractions are cut off:
// 0.6 ms left gives 0, and poll then only checks and returns.
long MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return std::max<long>(0, static_cast<long>(left));
}

}  // namespace

// One socket, closed on every path, whose waits also end when the client stops.
class SocketTcpClient::Connection {
public:
    explicit Connection(int wakeFd) : wakeFd_(wakeFd) {}
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Tries each address in turn until one connects or the deadline passes.
    void Connect(const TcpRequest& request) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        // The service is the port in decimal, so no service name needs looking up.
        hints.ai_flags = AI_NUMERICSERV;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(request.port);
        if (int rc = ::getaddrinfo(request.host.c_str(), service.c_str(), &hints, &found); rc != 0)
            throw ExchangeFailure{"cannot resolve host: " + std::string(::gai_strerror(rc))};
        std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

        // The clock starts after name resolution and is shared by all addresses: with 2000 ms
        // allowed, a first address refused after 300 ms leaves 1700 ms for the rest.
        const auto deadline = Clock::now() + std::chrono::milliseconds(request.connectTimeoutMs);
        // If several addresses fail, the caller sees the last failure; this text remains only when
        // the list is empty.
        ExchangeFailure last{"no address to connect to"};
        for (addrinfo* a = addresses.get(); a; a = a->ai_next) {
            try {
                ConnectTo(*a, deadline, request.connectTimeoutMs);
                return;
            } catch (const ExchangeFailure& failure) {
                fd_.Reset();
                last = failure;
                if (failure.timedOut) break;  // the time for connecting is spent
            }
        }
        throw last;
    }

    void SendAll(const std::string& bytes, long idleMs) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a
            // SIGPIPE, which would by default end the process. A partial send is normal; `sent`
            // marks where the next one resumes.
            const ssize_t n = ::send(fd_.Get(), bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Each wait gets the full idleMs again, so the bound is on silence and not on the
                // whole send.
                if (!Wait(POLLOUT, idleMs))
                    throw ExchangeFailure{"send timed out after " + std::to_string(idleMs) + " ms", true};
            } else {
                throw ExchangeFailure{"send failed: " + ErrnoText(errno)};
            }
        }
    }

    // Reads until the peer closes, `idleMs` pass without a byte (after at least one), or the
    // reply exceeds `maxBytes`.
    void ReceiveReply(TcpResult& result, long idleMs, std::size_t maxBytes) {
        // One byte larger than the bound, up to 64 KiB + 1, so a small bound still leaves space
        // for the extra byte asked for below.
        std::vector<char> buffer(std::min<std::size_t>(maxBytes, 64 * 1024) + 1);
        for (;;) {
            if (!Wait(POLLIN, idleMs)) {
                if (result.reply.empty())
                    throw ExchangeFailure{"no reply within " + std::to_string(idleMs) + " ms", true};
                return;  // the peer said what it had and keeps the line open
            }
            // One byte past the bound is asked for, to tell "exactly full" from "too long".
            const std::size_t room = maxBytes - result.reply.size();
            // With maxBytes 2000 and 1990 held, room is 10 and 11 are asked for; getting 11 means
            // too long, and 10 are kept. With exactly 2000 held, one byte is asked for, and a
            // close then ends the reply without `truncated`. No more than `room` is ever appended,
            // so the subtraction above can't wrap.
            const std::size_t ask = room < buffer.size() ? room + 1 : buffer.size();
            const ssize_t n = ::recv(fd_.Get(), buffer.data(), ask, 0);
            // A close before the first byte ends here too, so Perform reports ok with an empty
            // reply.
            if (n == 0) return;  // closed, or half-closed, by the peer
            if (n < 0) {
                // Readiness can be spurious; going round again starts a fresh idle wait.
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
                throw ExchangeFailure{"receive failed: " + ErrnoText(errno)};
            }
            const auto got = static_cast<std::size_t>(n);
            if (got > room) {
                result.reply.append(buffer.data(), room);
                result.truncated = true;
                return;
            }
            result.reply.append(buffer.data(), got);
        }
    }

private:
    void ConnectTo(const addrinfo& address, Clock::time_point deadline, long timeoutMs) {
        const int fd =
            ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
        if (fd < 0) throw ExchangeFailure{"socket failed: " + ErrnoText(errno)};
        // Owned by fd_ from here on, so each throw below leaves nothing to close by hand.
        fd_.Reset(fd);
        // Without TCP_NODELAY, small writes can be held back to be merged. The result is ignored
        // because the exchange works either way.
        const int one = 1;
        ::setsockopt(fd_.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        int rc = ::connect(fd_.Get(), address.ai_addr, address.ai_addrlen);
        if (rc == 0) return;
        // An interrupted connect goes on in the background just like EINPROGRESS, so it is waited
        // for and not called again.
        if (errno != EINPROGRESS && errno != EINTR) throw ExchangeFailure{"connect failed: " + ErrnoText(errno)};
        if (!Wait(POLLOUT, MillisecondsLeft(deadline)))
            throw ExchangeFailure{"connect timed out after " + std::to_string(timeoutMs) + " ms", true};
        // Writable only means that the attempt has ended; SO_ERROR tells whether it succeeded.
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd_.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error != 0) throw ExchangeFailure{"connect failed: " + ErrnoText(error)};
    }

    // True when the socket is ready for `events` (or has an error or hang-up to report),
    // false on time-out. Throws when the client is stopping.
    bool Wait(short events, long timeoutMs) {
        // Fixed once, so a poll interrupted by a signal resumes with the time left instead of
        // starting over.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            pollfd fds[2] = {{fd_.Get(), events, 0}, {wakeFd_, POLLIN, 0}};
            const int rc = ::poll(fds, 2, static_cast<int>(MillisecondsLeft(deadline)));
            if (rc < 0) {
                if (errno == EINTR) continue;
                throw ExchangeFailure{"poll failed: " + ErrnoText(errno)};
            }
            // Looked at first, so stopping wins even when the socket is ready or the time is up.
            if (fds[1].revents) throw ExchangeFailure{kShutDown};
            if (rc == 0) return false;
            if (fds[0].revents) return true;
        }
    }

    engine::FileDescriptor fd_;
    int wakeFd_;  // owned by the client
};

SocketTcpClient::SocketTcpClient(std::weak_ptr<engine::MainThreadQueue> mainThread)
    : mainThread_(std::move(mainThread)), wakeFd_(NewWakeFd()) {}

SocketTcpClient::~SocketTcpClient() {
    worker_.Stop([this] {
        // An eventfd takes a write of exactly one 8-byte integer, hence the fixed-width type.
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(wakeFd_.Get(), &one, sizeof one);
    });
    // What never started is answered in the order it was asked, after the one in progress.
    worker_.DropQueued();
}

engine::AsyncOperation<TcpResult> SocketTcpClient::Exchange(TcpRequest request) {
    // Runs before anything is queued, so a malformed request throws at the caller and leaves no
    // pending operation.
    Validate(request);
    engine::AsyncOperation<TcpResult> operation(mainThread_);
    auto refuse = [operation] {
        try {
            TcpResult result;
            result.error = kShutDown;
            operation.Complete(std::move(result));
        } catch (...) {
            operation.Fail(std::current_exception());
        }
    };
    // Captures `this`, so the job must not outlive the client; the destructor stops the worker
    // before the members go.
    auto exchange = [this, request = std::move(request), operation] {
        try {
            // Perform turns network failures into results, so Fail is left for other exceptions,
            // such as running out of memory.
            operation.Complete(Perform(request));
        } catch (...) {
            operation.Fail(std::current_exception());
        }
    };
    // `refuse` is passed as a copy because it is still needed here when Post turns the job down.
    if (!worker_.Post(std::move(exchange), refuse)) refuse();
    return operation;
}

TcpResult SocketTcpClient::Perform(const TcpRequest& request) const {
    const auto started = Clock::now();
    TcpResult result;
    try {
        // Scoped to the try block, so the socket is closed before the elapsed time is taken.
        Connection connection(wakeFd_.Get());
        connection.Connect(request);
        result.connected = true;
        connection.SendAll(request.bytes, request.receiveTimeoutMs);
        connection.ReceiveReply(result, request.receiveTimeoutMs, request.maxReplyBytes);
        result.ok = true;
    } catch (const ExchangeFailure& failure) {
        // What was set earlier stays: `connected` remains true after a failed send, and `reply`
        // keeps the bytes received before a reset.
        result.error = failure.message;
        result.timedOut = failure.timedOut;
    }
    result.elapsedMs =
        static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count());
    return result;
}

}  // namespace lumi::platform
