// Loopback round trips through the network services, measured from the main thread's call to
// the result landing in a frame: what one conversation turn or raw message costs on top of
// the server's own work.
#include "engine/Engine.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/SocketTcpClient.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace lumi;

// Results arrive through engine frames, so the calling thread has to keep stepping while it waits.
// Gives up after five seconds, so a lost reply fails the benchmark instead of hanging it.
template <typename T>
bool StepUntilDone(engine::Engine& engine, const engine::AsyncOperation<T>& operation) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!operation.IsDone() && std::chrono::steady_clock::now() < deadline) engine.Step(1.0f / 60);
    // Asks the operation again rather than the clock, so a result that landed in the very last
    // step still counts.
    return operation.IsDone();
}

void BM_HttpPostRoundTrip(benchmark::State& state) {
    httplib::Server server;
    // Turns off Nagle's algorithm, which could hold back small replies and add a delay that has
    // nothing to do with the client.
    server.set_tcp_nodelay(true);
    server.Post("/ui.php", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("Hello there [anim:wave]", "text/plain");
    });
    // Binding comes before the thread starts because the system picks the port and the URL needs
    // it. The wait for is_running then keeps the first post, and an early stop(), from racing the
    // server's start.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();

    engine::Engine engine;
    platform::CurlHttpClient client(engine.MainThread());
    platform::HttpRequest request;
    request.method = platform::HttpMethod::Post;
    request.url = "http://127.0.0.1:" + std::to_string(port) + "/ui.php";
    request.body =
        platform::HttpClient::FormEncode({{"user", "device-1"}, {"send", "Milo"}, {"message", "how are you"}});
    request.timeoutMs = 500;
    for (auto _ : state) {
        auto operation = client.Send(request);
        // The order of the test matters: Result() is read only once the operation is known to be
        // done.
        if (!StepUntilDone(engine, operation) || !operation.Result().Succeeded()) {
            state.SkipWithError("post failed");
            // Leaves the loop but not the function, so the server is still stopped and its thread
            // joined. Destroying a joinable std::thread would terminate the program.
            break;
        }
    }
    server.stop();
    serving.join();
}
BENCHMARK(BM_HttpPostRoundTrip)->Unit(benchmark::kMicrosecond);

// Answers every connection with one reply and closes, as the conversation server does.
class RawReplier {
public:
    // The address is zero-initialised, so the port is 0 and the system chooses a free one.
    // getsockname reads it back, and it is stored in host byte order before the thread starts, so
    // callers can connect as soon as construction ends.
    RawReplier() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 64);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // The flag is set before the shutdown, so a thread woken by it sees that it should leave. The
    // socket is closed only after the join, because Serve uses the descriptor until then.
    ~RawReplier() {
        stopping_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int port = 0;

private:
    void Serve() {
        while (!stopping_) {
            pollfd ready{fd_, POLLIN, 0};
            // The one-second limit makes the loop look at the stop flag even when nobody connects.
            // A timeout or an error simply goes round again.
            if (::poll(&ready, 1, 1000) != 1) continue;
            const int peer = ::accept(fd_, nullptr, nullptr);
            if (peer < 0) continue;
            std::string got;
            char buffer[4096];
            // A message is three fields, each ended by a NUL, and TCP may deliver it in pieces, so
            // reading goes on until three have arrived. A peer that closes or fails early ends the
            // loop too, and is still sent the reply.
            while (std::count(got.begin(), got.end(), '\0') < 3) {
                const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                got.append(buffer, static_cast<std::size_t>(n));
            }
            // MSG_NOSIGNAL makes sending to a peer that has gone return an error instead of
            // raising SIGPIPE, which would by default end the whole benchmark.
            static const std::string reply = "ok";
            ::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::shutdown(peer, SHUT_WR);
            ::close(peer);
        }
    }
    int fd_ = -1;
    // Atomic because the destructor writes it while the serving thread reads it.
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

void BM_RawExchangeRoundTrip(benchmark::State& state) {
    RawReplier replier;
    engine::Engine engine;
    platform::SocketTcpClient client(engine.MainThread());
    // The length is given because the text holds NULs: without it the string would end after the 8
    // characters of the first field. The fields take 8 + 1, 4 + 1 and 20 + 1 bytes, 35 in all, and
    // the last NUL is the third one the replier waits for.
    const std::string message("device-1\0Milo\0:log device-1 GOODFB\0", 35);
    for (auto _ : state) {
        auto operation = client.Exchange("127.0.0.1", replier.port, message, 2000, 2000, 2000);
        if (!StepUntilDone(engine, operation) || !operation.Result().ok) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
}
BENCHMARK(BM_RawExchangeRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_EscapeDataString(benchmark::State& state) {
    // Mixes letters and digits with spaces, punctuation and a non-ASCII letter of more than one
    // byte, so both plain and escaped characters are covered.
    const std::string text = "Would you like to dance with me in the garden? Ça me ferait plaisir! 123 ~_~";
    for (auto _ : state) benchmark::DoNotOptimize(platform::HttpClient::EscapeDataString(text));
    // Throughput is counted in bytes of input, not of the longer escaped output.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_EscapeDataString);

}  // namespace

BENCHMARK_MAIN();
