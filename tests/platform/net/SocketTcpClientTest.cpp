#include "RawPeer.h"
#include "StepUntil.h"

#include "engine/Engine.h"
#include "platform/net/SocketTcpClient.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace lumi::platform {
namespace {

using namespace std::chrono_literals;
using testing::RawPeer;
using testing::StepUntilDone;

// Three NUL-ended fields of 5, 4 and 3 bytes. The length is given because a string built from the
// bare literal would stop after "user"; the third NUL is also what tells the peer's ReadMessage
// that the message is complete.
const std::string kMessage("user\0bot\0hi\0", 12);

// A request that is valid as it stands; the connect time-out and the reply bound keep their
// defaults unless a test changes them.
TcpRequest To(int port, long receiveTimeoutMs = 2000) {
    TcpRequest request;
    request.host = "127.0.0.1";
    request.port = port;
    request.bytes = kMessage;
    request.receiveTimeoutMs = receiveTimeoutMs;
    return request;
}

class SocketTcpClientTest : public ::testing::Test {
protected:
    // The limit bounds how long the test itself keeps stepping and is separate from the request's
    // own time-outs. Running past it records a failure and returns an empty result.
    TcpResult Run(TcpRequest request, std::chrono::milliseconds limit = 10s) {
        auto operation = client->Exchange(std::move(request));
        if (!StepUntilDone(engine, operation, limit)) {
            ADD_FAILURE() << "exchange did not complete";
            return {};
        }
        return operation.Result();
    }

    engine::Engine engine;
    // Declared after the engine, whose queue it is given, and therefore destroyed before it.
    std::unique_ptr<SocketTcpClient> client = std::make_unique<SocketTcpClient>(engine.MainThread());
};

TEST_F(SocketTcpClientTest, SendsTheMessageByteExactAndReadsTheReplyUntilClose) {
    std::string received;
    RawPeer peer([&](int fd) {
        received = RawPeer::ReadMessage(fd);
        // When the behaviour returns, the peer closes the connection, and that marks the end of
        // the reply.
        RawPeer::SendAll(fd, "hello");
    });
    const TcpResult result = Run(To(peer.port));

    EXPECT_TRUE(result.connected);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.reply, "hello");
    EXPECT_FALSE(result.truncated);
    EXPECT_EQ(result.error, "");
    peer.Join();  // `received` is final
    EXPECT_EQ(received, kMessage);
}

TEST_F(SocketTcpClientTest, ReplyIsBoundedAndTheExcessFlagged) {
    // The largest possible bound, where bound + 1 would wrap round to 0. The row using it still
    // expects all 70000 bytes back.
    constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();
    struct Case {
        // Bytes the peer sends, the bound set on the request, and the bytes expected back, which
        // is the smaller of the two. At 2000 of 2000 nothing is lost, so the flag stays off; at
        // 2001 it is set.
        std::size_t sent, bound, kept;
        bool truncated;
    } cases[] = {
        {5000, 2000, 2000, true}, {2001, 2000, 2000, true}, {2000, 2000, 2000, false},
        {1, 2000, 1, false},      {0, 2000, 0, false},      {70000, kUnbounded, 70000, false},
    };
    for (const Case& c : cases) {
        std::string reply;
        // Steps of 7 pass through all 256 byte values before repeating, so lost or shifted bytes
        // show up in the comparison. It also puts NULs into the reply.
        for (std::size_t i = 0; i < c.sent; ++i) reply.push_back(static_cast<char>(i * 7));
        // The behaviour reads the reply by reference. The string is declared first and so outlives
        // the peer, whose destructor joins the thread.
        RawPeer peer([&](int fd) {
            RawPeer::ReadMessage(fd);
            RawPeer::SendAll(fd, reply);
        });
        TcpRequest request = To(peer.port);
        request.maxReplyBytes = c.bound;
        const TcpResult result = Run(request);
        EXPECT_TRUE(result.ok) << c.sent << ": " << result.error;
        EXPECT_EQ(result.truncated, c.truncated) << c.sent;
        EXPECT_EQ(result.reply, reply.substr(0, c.kept)) << c.sent;
    }
}

TEST_F(SocketTcpClientTest, HalfCloseEndsTheReplyWithoutWaitingOutTheTimeOut) {
    RawPeer peer([](int fd) {
        RawPeer::ReadMessage(fd);
        RawPeer::SendAll(fd, "partial");
        ::shutdown(fd, SHUT_WR);
        RawPeer::WaitForClose(fd);
    });
    // A receive time-out far beyond the wait: only the peer's FIN can end this in time.
    const TcpResult result = Run(To(peer.port, 60000), 5s);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.reply, "partial");
}

TEST_F(SocketTcpClientTest, SilencesEndTheReplyOrFailItAsATimeOut) {
    // Silence means different things: after some bytes it ends the reply successfully, with no
    // bytes at all it is a time-out.
    struct Case {
        const char* name;
        std::string said;  // before falling silent with the connection open
        bool ok;
    } cases[] = {{"never answers", "", false}, {"answers, then holds the line", "hi", true}};
    for (const Case& c : cases) {
        RawPeer peer([&](int fd) {
            RawPeer::ReadMessage(fd);
            RawPeer::SendAll(fd, c.said);
            // Keeps the connection open, so that the 200 ms receive time-out has to end the
            // exchange and not a close.
            RawPeer::WaitForClose(fd);
        });
        const TcpResult result = Run(To(peer.port, 200));
        EXPECT_TRUE(result.connected) << c.name;
        EXPECT_EQ(result.ok, c.ok) << c.name << ": " << result.error;
        EXPECT_EQ(result.timedOut, !c.ok) << c.name;
        EXPECT_EQ(result.reply, c.said) << c.name;
        if (!c.ok) {
            // The message repeats the limit that was set on the request.
            EXPECT_NE(result.error.find("no reply within 200 ms"), std::string::npos) << result.error;
        }
    }
}

TEST_F(SocketTcpClientTest, ConnectFailuresAreReportedAsNotConnected) {
    // Refused: a port learnt free and released.
    int refusedPort = 0;
    {
        // Exists for this block alone: its destructor closes the listener, after which a
        // connection to the port is refused.
        RawPeer released;
        refusedPort = released.port;
    }
    const TcpResult refused = Run(To(refusedPort));
    EXPECT_FALSE(refused.connected);
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.timedOut);
    EXPECT_NE(refused.error.find("refused"), std::string::npos) << refused.error;

    // Timed out: a listener whose backlog is full drops further handshakes.
    RawPeer full({}, 0);
    // The listener above accepts nothing and has a backlog of 0, which on Linux still leaves room
    // for one finished connection. This socket takes that place, so the client's handshake gets no
    // answer.
    const int filler = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(full.port));
    // An ASSERT, because without this connection in the queue the client would connect and the
    // checks below would mean nothing.
    ASSERT_EQ(::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    TcpRequest request = To(full.port);
    // Short, so that the unanswered handshake is given up quickly.
    request.connectTimeoutMs = 200;
    const TcpResult timedOut = Run(request);
    ::close(filler);
    EXPECT_FALSE(timedOut.connected);
    EXPECT_TRUE(timedOut.timedOut);
    EXPECT_NE(timedOut.error.find("connect timed out"), std::string::npos) << timedOut.error;
}

TEST_F(SocketTcpClientTest, PeerResetFailsTheExchange) {
    RawPeer peer([](int fd) {
        RawPeer::ReadMessage(fd);
        // Lingering switched on with a time of zero makes the close that follows the behaviour
        // drop the connection at once with a reset.
        const linger abort{1, 0};  // close with RST instead of FIN
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    });
    const TcpResult result = Run(To(peer.port));
    // The reset comes after the message was read, so the connection had been made and the failure
    // belongs to the exchange.
    EXPECT_TRUE(result.connected);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("reset"), std::string::npos) << result.error;
}

TEST_F(SocketTcpClientTest, HostNamesResolveAndEachAddressIsTried) {
    // "localhost" may name ::1 first; the peer listens on 127.0.0.1 only.
    RawPeer peer([](int fd) {
        RawPeer::ReadMessage(fd);
        RawPeer::SendAll(fd, "found");
    });
    TcpRequest request = To(peer.port);
    // If the first address has no listener, the client must go on to the next one and not report
    // that failure.
    request.host = "localhost";
    const TcpResult result = Run(request);
    EXPECT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.reply, "found");
}

TEST_F(SocketTcpClientTest, RequestsThatCannotBeSentAreRefusedAtOnce) {
    // Applies one change to a valid request, so each refusal can be traced to a single field.
    auto with = [](auto change) {
        TcpRequest r = To(1024);
        change(r);
        return r;
    };
    // 65536 is one more than a 16-bit port can hold. The host with a NUL inside would be cut to
    // "a" by interfaces that take C strings and so name another host.
    const TcpRequest refused[] = {
        with([](TcpRequest& r) { r.host = ""; }),
        with([](TcpRequest& r) { r.host = std::string("a\0b", 3); }),
        with([](TcpRequest& r) { r.port = 0; }),
        with([](TcpRequest& r) { r.port = 65536; }),
        with([](TcpRequest& r) { r.connectTimeoutMs = 0; }),
        with([](TcpRequest& r) { r.receiveTimeoutMs = -1; }),
        with([](TcpRequest& r) { r.maxReplyBytes = 0; }),
    };
    // Thrown by the call itself, before there is an operation to wait for.
    for (const TcpRequest& request : refused) EXPECT_THROW(client->Exchange(request), std::invalid_argument);
}

TEST_F(SocketTcpClientTest, ResultLandsOnlyThroughTheMainThreadQueue) {
    RawPeer peer([](int fd) {
        RawPeer::ReadMessage(fd);
        RawPeer::SendAll(fd, "x");
    });
    // Uses the form of Exchange that takes the values one by one instead of a request.
    auto operation = client->Exchange("127.0.0.1", peer.port, kMessage, 2000, 2000, 2000);
    ASSERT_TRUE(testing::WaitForPosted(engine));
    // The outcome is already posted, but it becomes visible when the step below runs the queue and
    // not earlier.
    EXPECT_FALSE(operation.IsDone());
    engine.Step(1.0f / 60);
    ASSERT_TRUE(operation.IsDone());
    EXPECT_EQ(operation.Result().reply, "x");
}

TEST_F(SocketTcpClientTest, ShutdownEndsTheExchangeInProgressAndThoseQueued) {
    RawPeer peer([](int fd) {
        RawPeer::ReadMessage(fd);
        RawPeer::WaitForClose(fd);
    });
    auto running = client->Exchange(To(peer.port, 60000));
    // Started while the first is still open; the peer serves a single connection and would leave
    // this one unanswered.
    auto queued = client->Exchange(To(peer.port, 60000));
    // Waits until the peer has taken the first connection, so that the shutdown meets an exchange
    // in progress and not one that has yet to connect.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!peer.accepted && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    ASSERT_TRUE(peer.accepted);
    client.reset();
    // Both requests allow 60 seconds of silence, so finishing within 2 seconds can only come from
    // the shutdown. The results still arrive through the engine, which outlives the client.
    ASSERT_TRUE(StepUntilDone(engine, running, 2s));
    ASSERT_TRUE(StepUntilDone(engine, queued, 2s));
    for (const auto* operation : {&running, &queued}) {
        EXPECT_FALSE(operation->Result().ok);
        // A shutdown is reported as its own kind of failure, so callers do not mistake it for a
        // slow peer.
        EXPECT_FALSE(operation->Result().timedOut);
        EXPECT_NE(operation->Result().error.find("shut down"), std::string::npos) << operation->Result().error;
    }
}

}  // namespace
}  // namespace lumi::platform
