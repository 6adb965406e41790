#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/Engine.h"
#include "platform/social/LoopbackRedirect.h"

namespace lumi::platform {
namespace {

using namespace std::chrono_literals;

// One raw HTTP exchange with the listener: what it answered.
std::string Exchange(int port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "no connection";
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply;
    char buffer[1024];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    return reply;
}

template <typename T>
bool StepUntilDone(engine::Engine& engine, const engine::AsyncOperation<T>& operation) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!operation.IsDone() && std::chrono::steady_clock::now() < deadline) {
        engine.Step(1.0f / 60);
        std::this_thread::yield();
    }
    return operation.IsDone();
}

TEST(LoopbackRedirectTest, OnlyTheCallbackEndsTheWaitAndItsQueryArrivesDecoded) {
    engine::Engine engine;
    LoopbackRedirect redirect(engine.MainThread());
    EXPECT_EQ(redirect.RedirectUri(), "http://127.0.0.1:" + std::to_string(redirect.Port()) + "/callback");
    auto waiting = redirect.Wait(10s);
    EXPECT_TRUE(Exchange(redirect.Port(), "GET /favicon.ico HTTP/1.1\r\nHost: x\r\n\r\n").starts_with("HTTP/1.1 404"));
    EXPECT_TRUE(Exchange(redirect.Port(), "POST /callback HTTP/1.1\r\n\r\n").starts_with("HTTP/1.1 404"));
    const std::string page =
        Exchange(redirect.Port(), "GET /callback?code=a%2Bb&state=s+t&scope=photos%20profile HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(page.starts_with("HTTP/1.1 200")) << page;
    EXPECT_NE(page.find("return to Lumi"), std::string::npos);
    ASSERT_TRUE(StepUntilDone(engine, waiting));
    const auto result = waiting.Result();
    ASSERT_TRUE(result.arrived) << result.error;
    EXPECT_EQ(result.query.at("code"), "a+b");
    EXPECT_EQ(result.query.at("state"), "s t");
    EXPECT_EQ(result.query.at("scope"), "photos profile");
}

TEST(LoopbackRedirectTest, AGarbledAnswerOrNoAnswerInTimeEndsTheWaitWithAReason) {
    engine::Engine engine;
    {
        LoopbackRedirect redirect(engine.MainThread());
        auto waiting = redirect.Wait(10s);
        EXPECT_TRUE(Exchange(redirect.Port(), "GET /callback?code=%zz HTTP/1.1\r\n\r\n").starts_with("HTTP/1.1 400"));
        ASSERT_TRUE(StepUntilDone(engine, waiting));
        EXPECT_FALSE(waiting.Result().arrived);
        EXPECT_EQ(waiting.Result().error, "the browser's answer was garbled");
    }
    LoopbackRedirect redirect(engine.MainThread());
    auto waiting = redirect.Wait(200ms);
    ASSERT_TRUE(StepUntilDone(engine, waiting));
    EXPECT_FALSE(waiting.Result().arrived);
    EXPECT_NE(waiting.Result().error.find("no answer from the browser"), std::string::npos);
}

}  // namespace
}  // namespace lumi::platform
