/*
 * Receives the browser's sign-in redirect over plain sockets. The constructor already listens, so
 * RedirectUri can be handed out at once and a browser that connects before Wait is queued by the
 * kernel. Wait starts the thread that runs Serve, which handles one connection at a time:
 * ReadTarget takes the target from the request line, ParseQuery splits its query and Answer sends
 * the page. The outcome leaves the thread through the operation; the destructor signals the thread
 * through stop_ and joins it.
 */
#include "platform/social/LoopbackRedirect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace lumi::platform {
namespace {

constexpr std::size_t kMaxRequestBytes = 16 * 1024;
constexpr std::string_view kPath = "/callback";

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes form encoding: "%2F" becomes 2 * 16 + 15 = 47, a "/". On false, `out` keeps what was
// decoded before the broken escape.
bool Decode(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%') {
            // Both hex digits must lie inside the text: in "%20" the last index is 2 and the size
            // 3, which passes, while "%2" fails here.
            if (i + 2 >= text.size()) return false;
            const int high = HexValue(text[i + 1]), low = HexValue(text[i + 2]);
            if (high < 0 || low < 0) return false;
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return true;
}

void Answer(int fd, std::string_view status, std::string_view page) {
    const std::string reply = "HTTP/1.1 " + std::string(status) +
                              "\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
                              std::to_string(page.size()) + "\r\n\r\n" + std::string(page);
    std::size_t done = 0;
    // send may take only part of the reply, so the rest goes out in further rounds. MSG_NOSIGNAL
    // turns a browser that has hung up into an error return; without it SIGPIPE would end the
    // process.
    while (done < reply.size()) {
        const ssize_t n = ::send(fd, reply.data() + done, reply.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

// The request line's target, read with a bound on bytes and time; empty when none came.
std::string ReadTarget(int fd) {
    std::string request;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    char buffer[2048];
    // The request line may come in several pieces, so bytes are gathered until its line end shows
    // up. The cap is tested before each read, so the last one can pass it by up to 2047 bytes.
    while (request.find("\r\n") == std::string::npos && request.size() < kMaxRequestBytes) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Must come before poll, which takes a negative timeout as "wait forever".
        if (left.count() <= 0) return {};
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return {};
        request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::string line = request.substr(0, request.find("\r\n"));
    // For "GET /callback?code=x HTTP/1.1" the second blank is at 20, so 16 characters from index 4
    // are returned: "/callback?code=x".
    if (!line.starts_with("GET ")) return {};
    const std::size_t end = line.find(' ', 4);
    return end == std::string::npos ? std::string() : line.substr(4, end - 4);
}

}  // namespace

// A repeated name keeps its last value, a field without "=" gets an empty one, and empty fields as
// in "a=1&&b=2" are skipped. On false, `out` holds the fields before the broken one.
bool LoopbackRedirect::ParseQuery(std::string_view text, std::map<std::string, std::string>& out) {
    out.clear();
    while (!text.empty()) {
        const std::size_t amp = text.find('&');
        const std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (pair.empty()) continue;
        const std::size_t eq = pair.find('=');
        std::string name, value;
        // Splitting comes before decoding, so an escaped "&" or "=" stays part of its name or
        // value.
        if (!Decode(pair.substr(0, eq), name) ||
            !Decode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), value))
            return false;
        out[name] = value;
    }
    return true;
}

LoopbackRedirect::LoopbackRedirect(std::weak_ptr<engine::MainThreadQueue> mainThread)
    : mainThread_(std::move(mainThread)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) throw std::runtime_error("cannot open a loopback socket for the sign-in");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets the kernel choose a free port; getsockname below reads back which one it chose.
    address.sin_port = 0;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listenFd_, 8) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        ::close(listenFd_);
        throw std::runtime_error("cannot listen on a loopback port for the sign-in");
    }
    port_ = ntohs(address.sin_port);
}

LoopbackRedirect::~LoopbackRedirect() {
    // The order matters: the thread still polls listenFd_, so it is told to stop and joined before
    // the socket is closed.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
}

std::string LoopbackRedirect::RedirectUri() const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(kPath);
}

engine::AsyncOperation<LoopbackRedirect::Result> LoopbackRedirect::Wait(std::chrono::milliseconds timeout) {
    engine::AsyncOperation<Result> operation(mainThread_);
    // A second call would assign over a joinable std::thread, which ends the process. The thread
    // uses `this`, which stays valid because the destructor joins it.
    thread_ = std::thread([this, operation, timeout] { Serve(operation, timeout); });
    return operation;
}

void LoopbackRedirect::Serve(engine::AsyncOperation<Result> operation, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Result result;
    while (!stop_) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The deadline is fixed once before the loop, so stray requests do not prolong the wait.
        // The message rounds down to whole seconds: 1500 ms reads as "1 s".
        if (left.count() <= 0) {
            result.error = "no answer from the browser within " + std::to_string(timeout.count() / 1000) + " s";
            break;
        }
        pollfd p{listenFd_, POLLIN, 0};
        // Short slices, so a stop is seen soon.
        if (::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100))) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        const std::string target = ReadTarget(fd);
        const std::size_t mark = target.find('?');
        // Requests for other paths, such as a browser's icon request, must not use up the wait. An
        // empty target from ReadTarget also ends here.
        if (target.substr(0, mark) != kPath) {
            Answer(fd, "404 Not Found", "<!DOCTYPE html><title>Lumi</title><p>Nothing here.</p>");
            ::close(fd);
            continue;
        }
        // A bare path without "?" counts as an arrival with no fields, so the receiver has to
        // check for the ones it needs.
        if (!ParseQuery(mark == std::string::npos ? "" : std::string_view(target).substr(mark + 1), result.query)) {
            Answer(fd, "400 Bad Request", "<!DOCTYPE html><title>Lumi</title><p>The sign-in answer was garbled.</p>");
            ::close(fd);
            result.error = "the browser's answer was garbled";
            break;
        }
        Answer(fd, "200 OK", "<!DOCTYPE html><title>Lumi</title><p>You can close this page and return to Lumi.</p>");
        ::close(fd);
        result.arrived = true;
        break;
    }
    // An arrival or an earlier error takes precedence over a stop that came at the same moment.
    if (stop_ && !result.arrived && result.error.empty()) result.error = "the sign-in was stopped";
    // Every way out of the loop leads here, so the waiting side gets a result for a stop or
    // timeout too.
    operation.Complete(std::move(result));
}

}  // namespace lumi::platform
