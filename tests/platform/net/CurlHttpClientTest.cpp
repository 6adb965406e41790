#include "Gate.h"
#include "LoopbackHttpServer.h"
#include "RawPeer.h"
#include "StepUntil.h"

#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "platform/net/CurlHttpClient.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace lumi::platform {
namespace {

using namespace std::chrono_literals;
using testing::Gate;
using testing::LoopbackHttpServer;
using testing::RawPeer;
using testing::StepUntilDone;

// Includes NUL and the bytes above 127, so a body handled as a C string or converted as text would
// come back changed.
std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

// A port nothing listens on: bound once to learn a free number, then released.
int RefusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0 from the zero-initialisation, which asks the kernel to pick a free one;
    // getsockname then writes the chosen number back into this structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Callers that need another method, a body or headers set them on the returned request.
HttpRequest Get(std::string url, long timeoutMs = 5000) {
    HttpRequest request;
    request.url = std::move(url);
    request.timeoutMs = timeoutMs;
    return request;
}

// Gives each test its own engine, gate, server and client, so no connection or held handler
// carries over from one test to the next.
class CurlHttpClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        gate.Open();  // let held handlers finish so the server can stop
        // The client goes while the engine whose queue it was given still exists.
        client.reset();
    }

    // Sends and then steps the engine on this thread until the result is in. If that does not
    // happen in time, the failure is recorded and an empty response returned, so the caller's
    // checks still run.
    HttpResponse Run(HttpRequest request) {
        auto operation = client->Send(std::move(request));
        if (!StepUntilDone(engine, operation)) {
            ADD_FAILURE() << "transfer did not complete";
            return {};
        }
        return operation.Result();
    }

    // The order of these members matters, as they are destroyed in reverse. The client was given
    // the engine's main-thread queue, so the engine comes first; the gate precedes the server,
    // whose destructor joins threads that may still be using the gate.
    engine::Engine engine;
    Gate gate;
    LoopbackHttpServer http;
    std::unique_ptr<CurlHttpClient> client = std::make_unique<CurlHttpClient>(engine.MainThread());
};

TEST_F(CurlHttpClientTest, PostCarriesItsBytesBothWaysUntouched) {
    // Filled on a server thread before the reply goes out, and read after Run has returned with
    // that reply.
    std::string seenType, seenExpect, seenExtra;
    http.server.Post("/ui.php", [&](const httplib::Request& req, httplib::Response& res) {
        seenType = req.get_header_value("Content-Type");
        seenExpect = req.get_header_value("Expect");
        seenExtra = req.get_header_value("X-Lumi");
        res.set_content(req.body, "application/octet-stream");  // echo
    });
    http.Start();

    HttpRequest request = Get(http.Url("/ui.php"));
    request.method = HttpMethod::Post;
    // Binary and long enough (over 1 KiB) that libcurl would otherwise ask for 100-continue.
    for (int i = 0; i < 8; ++i) request.body += AllByteValues();
    // Looks like an encoded form on purpose: the %20 and the ampersands have to come back as they
    // are, neither decoded nor escaped again.
    request.body += "user=U&send=Milo&message=hi%20there";
    request.headers = {{"X-Lumi", "1"}};
    const HttpResponse response = Run(request);

    EXPECT_TRUE(response.ok) << response.error;
    EXPECT_TRUE(response.Succeeded());
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, request.body);
    EXPECT_FALSE(response.truncated);
    // The request names no content type, so this is the one a POST carries by default.
    EXPECT_EQ(seenType, "application/x-www-form-urlencoded");
    // A missing header reads as an empty string here, so this shows that no Expect header was
    // sent.
    EXPECT_EQ(seenExpect, "");
    EXPECT_EQ(seenExtra, "1");
}

TEST_F(CurlHttpClientTest, HeadAndErrorStatusesAreCompletedTransfers) {
    std::vector<std::string> methods;
    // cpp-httplib also routes HEAD requests to its Get handlers, which is why the method is
    // recorded.
    http.server.Get("/", [&](const httplib::Request& req, httplib::Response& res) {
        methods.push_back(req.method);
        res.set_content("not sent to a HEAD", "text/plain");
    });
    http.server.Get("/broken", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    http.Start();

    HttpRequest probe = Get(http.Url("/"), 3000);
    probe.method = HttpMethod::Head;
    const HttpResponse head = Run(probe);
    EXPECT_TRUE(head.Succeeded()) << head.error;
    EXPECT_EQ(head.body, "");
    EXPECT_EQ(methods, std::vector<std::string>{"HEAD"});

    const HttpResponse broken = Run(Get(http.Url("/broken")));
    // ok says that the exchange completed, whatever the status; Succeeded also judges the status.
    // A 500 is therefore ok without having succeeded.
    EXPECT_TRUE(broken.ok);
    EXPECT_EQ(broken.status, 500);
    EXPECT_FALSE(broken.Succeeded());

    // No handler matches this path, so the server answers 404 by itself.
    const HttpResponse missing = Run(Get(http.Url("/nowhere")));
    EXPECT_EQ(missing.status, 404);
    EXPECT_FALSE(missing.Succeeded());
}

TEST_F(CurlHttpClientTest, ReplyLaterThanTheTimeOutFailsBeforeItArrives) {
    // Atomic, because the test reads it while the handler may still be waiting on its own thread.
    std::atomic<bool> answered = false;
    http.server.Post("/ui.php", [&](const httplib::Request&, httplib::Response& res) {
        // Nobody opens the gate before tear-down, so this holds the reply for 600 ms, past the
        // request's limit of 500 ms.
        gate.WaitFor(600ms);
        answered = true;
        res.set_content("too late", "text/plain");
    });
    http.Start();

    HttpRequest request = Get(http.Url("/ui.php"), 500);
    request.method = HttpMethod::Post;
    request.body = "user=U&send=Milo&message=";
    const HttpResponse response = Run(request);

    EXPECT_FALSE(response.ok);
    EXPECT_EQ(response.curlCode, 28);  // CURLE_OPERATION_TIMEDOUT
    EXPECT_FALSE(response.error.empty());
    // Still false, so the failure was reported before the handler's 600 ms were over, not on
    // arrival of the late reply.
    EXPECT_FALSE(answered);
}

TEST_F(CurlHttpClientTest, SlowTransferDoesNotHoldBackAShorterTimeOut) {
    http.server.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
        gate.WaitFor(10s);
        res.set_content("finally", "text/plain");
    });
    http.Start();
    RawPeer silent;  // accepts at the kernel level, never answers

    // Both transfers are under way together, with limits of 10 seconds and 200 ms. A client that
    // ran them one by one, or slept until the longer limit, would report the short one late.
    auto slow = client->Send(Get(http.Url("/slow"), 10000));
    HttpRequest probe = Get("http://127.0.0.1:" + std::to_string(silent.port) + "/", 200);
    probe.method = HttpMethod::Head;
    auto quick = client->Send(probe);

    ASSERT_TRUE(StepUntilDone(engine, quick));
    EXPECT_EQ(quick.Result().curlCode, 28);
    // The held transfer is still open, so the quick one was ended by its own limit and took
    // nothing else with it.
    EXPECT_FALSE(slow.IsDone());

    // The slow reply is needed now, so the gate cannot wait for tear-down to open it.
    gate.Open();
    ASSERT_TRUE(StepUntilDone(engine, slow));
    EXPECT_EQ(slow.Result().body, "finally");
}

TEST_F(CurlHttpClientTest, UnreachableOrSilentServersFailWithCurlsReason) {
    // Has to stay alive for the whole loop, since its listening socket is what lets the second
    // case connect and then time out.
    RawPeer silent;
    struct Case {
        const char* name;
        int port;
        int curlCode;
    } cases[] = {
        {"refused", RefusedPort(), 7},  // CURLE_COULDNT_CONNECT
        {"accepts, never answers", silent.port, 28},
    };
    for (const Case& c : cases) {
        const HttpResponse response = Run(Get("http://127.0.0.1:" + std::to_string(c.port) + "/", 300));
        EXPECT_FALSE(response.ok) << c.name;
        // No status line arrived in either case, so the status keeps its zero.
        EXPECT_EQ(response.status, 0) << c.name;
        EXPECT_EQ(response.curlCode, c.curlCode) << c.name;
        EXPECT_FALSE(response.error.empty()) << c.name;
    }
}

TEST_F(CurlHttpClientTest, MalformedOrCutRepliesFail) {
    struct Case {
        const char* name;
        // Sent as it stands. The first reply is built with an explicit length because it begins
        // with a NUL, where a plain C string would end. The second promises 100 bytes and delivers
        // 5.
        std::string reply;
        int curlCode;
    } cases[] = {
        {"binary garbage", std::string("\x00\x01garbage\xff\r\n\r\n", 15), 1},           // not HTTP/1.x
        {"closed mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", 18},  // CURLE_PARTIAL_FILE
        {"closed without a word", "", 52},                                               // CURLE_GOT_NOTHING
        {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", 8},         // CURLE_WEIRD_SERVER_REPLY
    };
    for (const Case& c : cases) {
        // The behaviour refers to the row, which is fine because the peer's destructor joins its
        // thread at the end of this pass.
        RawPeer peer([&](int fd) {
            RawPeer::ReadRequestHead(fd);
            RawPeer::SendAll(fd, c.reply);
            ::shutdown(fd, SHUT_WR);
            // The half-close before this already tells the client that nothing more will come.
            // Without it both sides would wait for each other, and the cut replies would end in a
            // time-out instead of their own codes.
            RawPeer::WaitForClose(fd);
        });
        const HttpResponse response = Run(Get("http://127.0.0.1:" + std::to_string(peer.port) + "/", 2000));
        EXPECT_FALSE(response.ok) << c.name;
        EXPECT_EQ(response.curlCode, c.curlCode) << c.name << ": " << response.error;
        EXPECT_FALSE(response.error.empty()) << c.name;
    }
}

TEST_F(CurlHttpClientTest, ReplyLongerThanTheBoundIsCutAndFlagged) {
    http.server.Get("/sized", [](const httplib::Request& req, httplib::Response& res) {
        const std::size_t size = std::stoul(req.get_param_value("n"));
        if (req.has_param("chunked")) {
            // A chunked reply announces no total length, so the client can find out that the bound
            // is passed only while bytes arrive.
            res.set_chunked_content_provider("text/plain", [size](size_t, httplib::DataSink& sink) {
                // Splits the body into at most four pieces: 50000 bytes go out as three of 12501
                // and a last one of 12497.
                const std::string piece(size / 4 + 1, 'x');
                for (std::size_t sent = 0; sent < size; sent += piece.size())
                    if (!sink.write(piece.data(), std::min(piece.size(), size - sent))) return false;
                // Ends the chunked body properly; without it the client would see a reply that
                // breaks off.
                sink.done();
                return true;
            });
        } else {
            res.set_content(std::string(size, 'x'), "text/plain");
        }
    });
    http.Start();

    constexpr std::size_t kMiB = 1024 * 1024;
    // A reply of exactly the bound is complete, and one byte more is cut and flagged. The rows
    // with the default bound fix it at 1 MiB: kMiB bytes fit, kMiB + 1 do not.
    struct Case {
        std::size_t bound, size;
        bool chunked, truncated;
    } cases[] = {
        {1000, 1000, false, false},
        {1000, 1001, false, true},
        {1000, 50000, true, true},
        {HttpRequest::kDefaultMaxResponseBytes, kMiB, false, false},
        {HttpRequest::kDefaultMaxResponseBytes, kMiB + 1, true, true},
    };
    for (const Case& c : cases) {
        HttpRequest request = Get(http.Url("/sized?n=" + std::to_string(c.size) + (c.chunked ? "&chunked=1" : "")));
        request.maxResponseBytes = c.bound;
        const HttpResponse response = Run(request);
        const std::string label = std::to_string(c.size) + " bytes, bound " + std::to_string(c.bound);
        EXPECT_EQ(response.truncated, c.truncated) << label;
        // Cutting a long reply is no failure: the response counts as successful and the flag alone
        // tells that something is missing.
        EXPECT_TRUE(response.Succeeded()) << label << ": " << response.error;
        EXPECT_EQ(response.body.size(), std::min(c.size, c.bound)) << label;
    }
}

TEST_F(CurlHttpClientTest, RedirectsAndOtherProtocolsAreNotFollowed) {
    int targetHits = 0;
    http.server.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/target"); });
    http.server.Get("/target", [&](const httplib::Request&, httplib::Response&) { ++targetHits; });
    http.Start();

    const HttpResponse moved = Run(Get(http.Url("/moved")));
    // The redirect itself is the result, and the counter below shows that its target was not
    // requested.
    EXPECT_EQ(moved.status, 302);
    EXPECT_EQ(targetHits, 0);

    // libcurl can speak these protocols too; with file, a URL could otherwise read from the local
    // disk.
    for (const char* url : {"file:///etc/hostname", "ftp://127.0.0.1/", "gopher://127.0.0.1/"}) {
        const HttpResponse refused = Run(Get(url));
        EXPECT_FALSE(refused.ok) << url;
        EXPECT_EQ(refused.curlCode, 1) << url;  // CURLE_UNSUPPORTED_PROTOCOL
    }
}

TEST_F(CurlHttpClientTest, RequestsThatCannotBeSentAsAskedAreRefusedAtOnce) {
    // This helper and the next start from a request that is otherwise acceptable, so the one
    // changed field must be the reason for the refusal.
    auto withTimeout = [](long ms) {
        HttpRequest r = Get("http://127.0.0.1:1/");
        r.timeoutMs = ms;
        return r;
    };
    auto withHeader = [](std::string name, std::string value) {
        HttpRequest r = Get("http://127.0.0.1:1/");
        r.headers = {{std::move(name), std::move(value)}};
        return r;
    };
    HttpRequest typed = Get("http://127.0.0.1:1/");
    // The line break would end the header early and turn the rest of the value into a header of
    // its own.
    typed.contentType = "text/plain\r\nX-Injected: 1";
    HttpRequest unbounded = Get("http://127.0.0.1:1/");
    unbounded.maxResponseBytes = 0;

    // Besides the limits that are not positive and the missing URL, the rows cover header names
    // that are empty or contain the separating colon, and a value with a line break in it.
    const HttpRequest refused[] = {
        withTimeout(0),      withTimeout(-5),        Get(""), withHeader("X-A", "1\r\nX-B: 2"),
        withHeader("", "v"), withHeader("X:Y", "v"), typed,   unbounded,
    };
    // The exception comes from Send itself, so the caller gets no operation to wait for.
    for (const HttpRequest& request : refused) EXPECT_THROW(client->Send(request), std::invalid_argument);
}

TEST_F(CurlHttpClientTest, ResultLandsOnlyThroughTheMainThreadQueue) {
    http.server.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    http.Start();

    auto operation = client->Send(Get(http.Url("/")));
    ASSERT_TRUE(testing::WaitForPosted(engine));
    // The completion is waiting in the engine's queue, yet the operation must not change until a
    // step runs that queue; code on the main thread can thus rely on it staying the same within a
    // frame.
    EXPECT_FALSE(operation.IsDone());
    engine.Step(1.0f / 60);
    ASSERT_TRUE(operation.IsDone());
    EXPECT_EQ(operation.Result().body, "x");
}

// Carries no behaviour; it exists so that there is a component to start the routine on.
struct Host : engine::Component {};

TEST_F(CurlHttpClientTest, RoutineAwaitsTheReplyWhileFramesGoOn) {
    http.server.Get("/", [&](const httplib::Request&, httplib::Response& res) {
        gate.WaitFor(10s);
        res.set_content("late reply", "text/plain");
    });
    http.Start();

    std::string got;
    // Takes what it needs as parameters, not captures: parameters are kept in the coroutine's
    // frame across the suspension, captures would stay in the lambda object. The client and the
    // string are passed by reference and have to outlive the routine.
    auto routine = [](HttpClient& c, HttpRequest r, std::string& out) -> engine::Routine {
        const HttpResponse response = co_await c.Send(std::move(r));
        out = response.body;
    };
    Host* host = engine::GameObject::Create("host")->AddComponent<Host>();
    host->StartRoutine(routine(*client, Get(http.Url("/"), 10000), got));

    const auto before = engine.Time().frameCount;
    // The reply is still held at the gate, so ten steps must advance the frame count by ten and
    // leave the routine suspended.
    for (int i = 0; i < 10; ++i) engine.Step(1.0f / 60);
    EXPECT_EQ(engine.Time().frameCount, before + 10);
    EXPECT_EQ(got, "");

    gate.Open();
    // Bounds the stepping, so a reply that does not come fails the check below instead of hanging
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (got.empty() && std::chrono::steady_clock::now() < deadline) engine.Step(1.0f / 60);
    EXPECT_EQ(got, "late reply");
}

TEST_F(CurlHttpClientTest, ConsecutiveRequestsReuseTheConnection) {
    std::vector<int> ports;
    http.server.Get("/", [&](const httplib::Request& req, httplib::Response& res) {
        // The client's own port identifies the connection: two requests over one connection show
        // the same number.
        ports.push_back(req.remote_port);
        res.set_content("x", "text/plain");
    });
    http.Start();

    Run(Get(http.Url("/")));
    Run(Get(http.Url("/")));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0], ports[1]);
}

TEST_F(CurlHttpClientTest, ShutdownCompletesTransfersStillRunning) {
    RawPeer silent;
    // The limit of 60 seconds lies far beyond the 2 seconds waited below, so only the shutdown can
    // complete this transfer in time.
    auto operation = client->Send(Get("http://127.0.0.1:" + std::to_string(silent.port) + "/", 60000));
    client.reset();
    // The operation and the engine outlive the client, and its last completion is still delivered
    // by stepping.
    ASSERT_TRUE(StepUntilDone(engine, operation, 2s));
    EXPECT_FALSE(operation.Result().ok);
    // libcurl's own codes are not negative, so this value cannot be taken for one of them.
    EXPECT_EQ(operation.Result().curlCode, -1);
}

TEST(HttpClientEscape, KeepsUnreservedAndEscapesEveryOtherByte) {
    // A space becomes %20 and not a plus, and hex digits are capitals. Escaping goes byte by byte:
    // the two UTF-8 bytes of the accented letter give %C3%A9, and a NUL in the middle of the data
    // does not end it.
    struct Case {
        std::string text, escaped;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"hi there", "hi%20there"},
        {"a+b&c=d/e?f#g%", "a%2Bb%26c%3Dd%2Fe%3Ff%23g%25"},
        {"caf\xC3\xA9", "caf%C3%A9"},
        {std::string("\0\n\xFF", 3), "%00%0A%FF"},
    };
    for (const Case& c : cases) EXPECT_EQ(HttpClient::EscapeDataString(c.text), c.escaped) << c.text;

    // Names and values are escaped one by one and joined in the given order, so an ampersand
    // inside a value turns into %26 and cannot be read as a separator.
    EXPECT_EQ(HttpClient::FormEncode({{"user", "U 1"}, {"send", "Milo"}, {"message", "hi & bye"}}),
              "user=U%201&send=Milo&message=hi%20%26%20bye");
    EXPECT_EQ(HttpClient::FormEncode({}), "");
}

}  // namespace
}  // namespace lumi::platform
