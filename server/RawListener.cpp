#include "RawListener.h"

#include "RawMessage.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "InputText.h"

namespace lumi::server {
namespace {

using Clock = std::chrono::steady_clock;

// Waits for fd to become ready (events) or the wake fd to fire, until the deadline.
// Returns false on time-out or stop.
bool WaitReady(int fd, short events, int wakeFd, Clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int rc = ::poll(fds, 2, static_cast<int>(left));
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0 || (fds[1].revents & POLLIN)) return false;
        return true;
    }
}

}  // namespace

RawListener::RawListener(Handler handler, LogFunction log, Limits limits)
    : handler(std::move(handler)), log(std::move(log)), limits(limits) {}

RawListener::~RawListener() { Stop(); }

void RawListener::Start(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0)
        throw std::runtime_error("raw listener: cannot resolve " + host + ": " + gai_strerror(rc));
    listenFd.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    int yes = 1;
    ::setsockopt(listenFd.Get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    const bool bound = listenFd && ::bind(listenFd.Get(), found->ai_addr, found->ai_addrlen) == 0 &&
                       ::listen(listenFd.Get(), static_cast<int>(limits.maxWaiting)) == 0;
    const int error = errno;
    ::freeaddrinfo(found);
    if (!bound) {
        listenFd.Reset();
        throw std::runtime_error("raw listener: cannot bind " + host + ":" + service + ": " + std::strerror(error));
    }
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(listenFd.Get(), reinterpret_cast<sockaddr*>(&address), &length);
    boundPort = ntohs(address.sin_port);
    wakeFd.Reset(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    stopping = false;
    acceptor = std::thread([this] { AcceptLoop(); });
    for (std::size_t i = 0; i < limits.workers; ++i) workers.emplace_back([this] { WorkerLoop(); });
}

void RawListener::Stop() {
    {
        std::lock_guard lock(mutex);
        if (stopping || !listenFd) return;
        stopping = true;
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wakeFd.Get(), &one, sizeof one);
    queued.notify_all();
    if (acceptor.joinable()) acceptor.join();
    for (auto& worker : workers) worker.join();
    workers.clear();
    waiting.clear();
    listenFd.Reset();
    wakeFd.Reset();
}

void RawListener::AcceptLoop() {
    while (true) {
        pollfd fds[2] = {{listenFd.Get(), POLLIN, 0}, {wakeFd.Get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents & POLLIN) return;
        engine::FileDescriptor fd(::accept4(listenFd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!fd) continue;
        int yes = 1;
        ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        std::unique_lock lock(mutex);
        if (waiting.size() >= limits.maxWaiting) {
            lock.unlock();
            fd.Reset();
            if (log) log("Raw listener busy, connection refused");
            continue;
        }
        waiting.push_back(std::move(fd));
        queued.notify_one();
    }
}

void RawListener::WorkerLoop() {
    while (true) {
        engine::FileDescriptor fd;
        {
            std::unique_lock lock(mutex);
            queued.wait(lock, [&] { return stopping || !waiting.empty(); });
            if (stopping) return;
            fd = std::move(waiting.front());
            waiting.pop_front();
        }
        Serve(fd.Get());
    }
}

void RawListener::Serve(int fd) {
    const auto deadline = Clock::now() + limits.exchangeTime;
    RawMessage message({limits.maxUserBytes, limits.maxBotBytes, limits.maxDataBytes});
    char buffer[4096];
    // Read until user, bot and data have each ended with NUL.
    while (message.Current() == RawMessage::State::Incomplete) {
        if (!WaitReady(fd, POLLIN, wakeFd.Get(), deadline)) {
            if (log) log("Raw message not complete in time, connection dropped");
            return;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            if (log) log("Raw message ended before its third NUL, connection dropped");
            return;
        }
        if (message.Feed(std::string_view(buffer, static_cast<std::size_t>(n))) == RawMessage::State::TooLong) {
            if (log) log("Raw message over its size limit, connection dropped");
            return;
        }
    }
    std::string reply = message.Refusal();
    if (reply.empty()) {
        const auto& fields = message.Fields();
        try {
            reply = handler(fields[0], fields[1], fields[2]);
        } catch (const std::invalid_argument& error) {
            reply = std::string("error: ") + error.what();
        } catch (const std::exception& error) {
            if (log) log(std::string("Raw message failed: ") + error.what());
            reply = "error: the server could not handle the message";
        }
    }
    reply = InputText::TruncateUtf8(reply, limits.maxReplyBytes);
    std::size_t sent = 0;
    while (sent < reply.size()) {
        if (!WaitReady(fd, POLLOUT, wakeFd.Get(), deadline)) return;
        const ssize_t n = ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
    // Let the reply leave before the close, so the peer sees data and not a reset.
    ::shutdown(fd, SHUT_WR);
}

}  // namespace lumi::server
