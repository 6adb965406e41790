#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace lumi::platform::testing {

// A plain TCP listener on a free port of 127.0.0.1. With a behaviour it accepts one
// connection and runs it on its own thread; without one it only listens (the kernel still
// completes handshakes, so a client connects and then hears nothing).
class RawPeer {
public:
    using Behaviour = std::function<void(int fd)>;

    explicit RawPeer(Behaviour behaviour = {}, int backlog = 8) {
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listenFd_, backlog) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("test peer could not listen");
        port = ntohs(address.sin_port);
        if (behaviour) {
            thread_ = std::thread([this, behaviour = std::move(behaviour)] {
                pollfd ready{listenFd_, POLLIN, 0};
                if (::poll(&ready, 1, 10000) != 1) return;
                const int fd = ::accept(listenFd_, nullptr, nullptr);
                if (fd < 0) return;
                accepted = true;
                behaviour(fd);
                ::close(fd);
            });
        }
    }
    ~RawPeer() {
        ::shutdown(listenFd_, SHUT_RDWR);  // ends a wait for a connection that never came
        Join();
        ::close(listenFd_);
    }
    // Waits, bounded by the behaviour's own waits, until the connection was served.
    void Join() {
        if (thread_.joinable()) thread_.join();
    }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    // Reads until `done` holds for what arrived, the other side closed, or the limit passed.
    static std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        std::string got;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        char buffer[4096];
        while (!done(got)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd ready{fd, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&ready, 1, static_cast<int>(left.count())) != 1) break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }
    // One raw message: three NUL-ended fields.
    static std::string ReadMessage(int fd) {
        return ReadUntil(fd, [](const std::string& got) { return std::count(got.begin(), got.end(), '\0') >= 3; });
    }
    // An HTTP request's head (enough for the requests these tests send).
    static std::string ReadRequestHead(int fd) {
        return ReadUntil(fd, [](const std::string& got) { return got.find("\r\n\r\n") != std::string::npos; });
    }
    // Waits, bounded, until the other side closes.
    static void WaitForClose(int fd, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        ReadUntil(
            fd, [](const std::string&) { return false; }, limit);
    }
    static void SendAll(int fd, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    int port = 0;
    std::atomic<bool> accepted = false;

private:
    int listenFd_ = -1;
    std::thread thread_;
};

}  // namespace lumi::platform::testing
