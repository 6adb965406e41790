#include <atomic>
#include <condition_variable>
#include <mutex>

#include "HttpListener.h"
#include "ServerFixture.h"

namespace lumi::server::test {
namespace {

using namespace std::chrono_literals;
using HttpRequestsTest = ServerFixture;

// Requests RFC 9112 calls ambiguous, and over-limit headers: each is refused and its
// connection closed, and the server goes on answering.
TEST_F(HttpRequestsTest, AmbiguousOrOversizeRequestsAreRefusedAndClosed) {
    const std::string post = "POST /ui.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
    const std::string body = "user=u&send=Milo&message=hi";
    struct Case {
        std::string name, bytes;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"both framings",
         post + "Transfer-Encoding: chunked\r\nContent-Length: 27\r\n\r\n1b\r\n" + body + "\r\n0\r\n\r\n", "400"},
        {"negative length", post + "Content-Length: -1\r\n\r\n" + body, "400"},
        {"two lengths", post + "Content-Length: 27\r\nContent-Length: 28\r\n\r\n" + body, "400"},
        {"coding not chunked", post + "Transfer-Encoding: gzip\r\n\r\n" + body, "400"},
        {"folded header", post + "X-A: one\r\n two\r\nContent-Length: 27\r\n\r\n" + body, "400"},
        {"NUL in a value", post + "X-A: a" + std::string(1, '\0') + "b\r\nContent-Length: 27\r\n\r\n" + body, "400"},
        {"0xFF in a value",
         post +
             "X-A: a\xff"
             "b\r\nContent-Length: 27\r\n\r\n" +
             body,
         "400"},
        {"bare LF", "GET / HTTP/1.1\nHost: x\n\n", "400"},
        {"header over 8 KB", "GET / HTTP/1.1\r\nX-A: " + std::string(9000, 'a') + "\r\n\r\n", "431"},
        {"too many fields",
         [] {
             std::string many = "GET / HTTP/1.1\r\n";
             for (int i = 0; i < 100; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
             return many + "\r\n";
         }(),
         "431"},
        {"body over 64 KB", post + "Content-Length: 70000\r\n\r\n" + std::string(70000, 'a'), "413"},
    };
    for (const auto& c : cases) {
        const RawResult result = RawExchange(server->HttpPort(), c.bytes, 3s);
        EXPECT_TRUE(result.reply.starts_with("HTTP/1.1 " + c.status)) << c.name << ": " << result.reply;
        EXPECT_TRUE(result.closed) << c.name;
    }
    EXPECT_TRUE(QueryDb(dbFile, "SELECT user FROM users").empty());
    EXPECT_FALSE(Say("hello").empty());
}

TEST_F(HttpRequestsTest, KeptAliveAndPipelinedRequestsAreAnsweredInOrder) {
    const std::string probe = "HEAD / HTTP/1.1\r\nHost: x\r\n\r\n";
    const std::string get = "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    const RawResult result = RawExchange(server->HttpPort(), probe + get, 3s);
    const std::size_t second = result.reply.find("HTTP/1.1 200", 1);
    ASSERT_NE(second, std::string::npos) << result.reply;
    // The probe's answer has its headers only; the body comes once, after the GET's.
    EXPECT_EQ(result.reply.find("Lumi conversation server"), result.reply.rfind("Lumi conversation server"));
    EXPECT_GT(result.reply.find("Lumi conversation server"), second);
    EXPECT_TRUE(result.closed);
    EXPECT_TRUE(RawExchange(server->HttpPort(), "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n", 300ms)
                    .reply.starts_with("HTTP/1.1 404"));
}

TEST_F(HttpRequestsTest, AnExpectedContinueIsSentBeforeTheBody) {
    const std::string body = "user=device-1&send=Milo&message=" + std::string(2000, 'a');
    const int fd = ConnectRaw(server->HttpPort());
    const std::string header =
        "POST /ui.php HTTP/1.1\r\nHost: x\r\nConnection: close\r\nExpect: 100-continue\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n";
    ::send(fd, header.data(), header.size(), MSG_NOSIGNAL);
    pollfd ready{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 3000), 1);
    char buffer[64] = {};
    const ssize_t n = ::recv(fd, buffer, sizeof buffer - 1, 0);
    EXPECT_EQ(std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0), "HTTP/1.1 100 Continue\r\n\r\n");
    ::send(fd, body.data(), body.size(), MSG_NOSIGNAL);
    EXPECT_TRUE(ReadRaw(fd).reply.starts_with("HTTP/1.1 200"));
}

// A listener with short limits and one worker whose jobs wait until the test lets them go.
class SmallListener : public ::testing::Test {
protected:
    void SetUp() override {
        HttpListener::Limits limits;
        limits.headerTime = 1000ms;
        limits.idleTime = 1500ms;
        limits.loops = 2;
        limits.workers = 1;
        limits.maxQueued = 1;
        limits.maxConnections = 60;
        listener = std::make_unique<HttpListener>(
            [](const HttpListener::Request& request) -> std::optional<HttpListener::Answer> {
                if (request.method == "GET") return HttpListener::Answer{200, "quick\n"};
                return std::nullopt;
            },
            [this](const HttpListener::Request& request) {
                std::unique_lock lock(mutex);
                ++started;
                changed.notify_all();
                changed.wait_for(lock, 10s, [this] { return released; });
                return HttpListener::Answer{200, "worked " + request.body + "\n"};
            },
            [](std::string_view) {}, limits);
        listener->Start("127.0.0.1", 0);
    }
    void TearDown() override {
        Release();
        listener.reset();
    }
    void Release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    int Send(const std::string& bytes) {
        const int fd = ConnectRaw(listener->Port());
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        return fd;
    }
    static std::string Post(const std::string& body) {
        return "POST /w HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    }

    std::mutex mutex;
    std::condition_variable changed;
    int started = 0;
    bool released = false;
    std::unique_ptr<HttpListener> listener;
};

TEST_F(SmallListener, AFullWorkerPoolAnswers503AtOnceAndQuickRequestsGoOn) {
    const int first = Send(Post("a"));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 5s, [this] { return started == 1; }));
    }
    const int queued = Send(Post("b"));
    std::this_thread::sleep_for(100ms);  // let the second reach the queue before the third
    const RawResult refused = ReadRaw(Send(Post("c")), 2s);
    EXPECT_TRUE(refused.reply.starts_with("HTTP/1.1 503")) << refused.reply;
    EXPECT_NE(refused.reply.find("Retry-After: 1"), std::string::npos) << refused.reply;
    EXPECT_NE(ReadRaw(Send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"), 2s).reply.find("quick"),
              std::string::npos);
    Release();
    EXPECT_NE(ReadRaw(first).reply.find("worked a"), std::string::npos);
    EXPECT_NE(ReadRaw(queued).reply.find("worked b"), std::string::npos);
}

TEST_F(SmallListener, ConnectionsPastTheLimitAre503AndTheRestStillServed) {
    std::vector<int> open;
    for (int i = 0; i < 60; ++i) open.push_back(Send(""));
    const RawResult refused = ReadRaw(Send("GET / HTTP/1.1\r\nHost: x\r\n\r\n"), 3s);
    EXPECT_TRUE(refused.reply.starts_with("HTTP/1.1 503")) << refused.reply;
    EXPECT_NE(refused.reply.find("Retry-After: 1"), std::string::npos) << refused.reply;
    EXPECT_TRUE(refused.closed);
    for (int fd : open) ::close(fd);
    // Once they are gone, new connections are served again.
    std::string reply;
    for (int attempt = 0; attempt < 50 && reply.find("quick") == std::string::npos; ++attempt) {
        reply = ReadRaw(Send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"), 2s).reply;
        if (reply.find("quick") == std::string::npos) std::this_thread::sleep_for(20ms);
    }
    EXPECT_NE(reply.find("quick"), std::string::npos) << reply;
}

TEST_F(SmallListener, SlowHeadersAndIdleConnectionsAreClosedWithoutStallingOthers) {
    std::vector<int> slow;
    for (int i = 0; i < 50; ++i) slow.push_back(Send("GET / HTTP/1.1\r\nHost:"));
    const int idle = Send("");
    EXPECT_NE(ReadRaw(Send("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n"), 2s).reply.find("quick"),
              std::string::npos);
    // Answered while the slow ones still hang on, not after their time-out freed the server.
    pollfd still{slow.back(), POLLIN, 0};
    EXPECT_EQ(::poll(&still, 1, 0), 0);
    for (int fd : slow) {
        const RawResult result = ReadRaw(fd, 3s);
        EXPECT_TRUE(result.closed);
        EXPECT_TRUE(result.reply.empty()) << result.reply;
    }
    EXPECT_TRUE(ReadRaw(idle, 3s).closed);
}

}  // namespace
}  // namespace lumi::server::test
