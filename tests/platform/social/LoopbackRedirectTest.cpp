/*
 * Tests the local HTTP listener that waits for a browser's redirect, using real requests to
 * 127.0.0.1. The tests call Wait first, then send any requests, and step the engine until the
 * pending result is done before they read it.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

#include "engine/Engine.h"
#include "platform/net/StepUntil.h"
#include "platform/social/LoopbackRedirect.h"

namespace lumi::platform {
namespace {

using namespace std::chrono_literals;

// The status and body a GET of `target` on the listener answered.
std::string Get(int port, const std::string& target) {
    httplib::Client client("127.0.0.1", port);
    auto answer = client.Get(target);
    // A failed connection becomes text that matches no status, so the caller's check fails instead
    // of dereferencing a missing response.
    return answer ? std::to_string(answer->status) + " " + answer->body : "no answer";
}

using testing::StepUntilDone;

TEST(LoopbackRedirectTest, OnlyTheCallbackEndsTheWaitAndItsQueryArrivesDecoded) {
    engine::Engine engine;
    LoopbackRedirect redirect(engine.MainThread());
    EXPECT_EQ(redirect.RedirectUri(), "http://127.0.0.1:" + std::to_string(redirect.Port()) + "/callback");
    auto waiting = redirect.Wait(10s);
    // Neither another path nor a POST to the right path may use up the wait, or the real callback
    // below would find nobody listening for it.
    EXPECT_TRUE(Get(redirect.Port(), "/favicon.ico").starts_with("404"));
    httplib::Client client("127.0.0.1", redirect.Port());
    auto posted = client.Post("/callback", "code=x", "application/x-www-form-urlencoded");
    EXPECT_TRUE(posted && posted->status == 404);
    // Decoding must happen exactly once: %2B becomes a plus, and a second pass over the query
    // could turn that plus into a space.
    const std::string page = Get(redirect.Port(), "/callback?code=a%2Bb&state=s%20t&scope=photos%20profile");
    EXPECT_TRUE(page.starts_with("200")) << page;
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
        // %zz is not a valid escape. The wait ends at once with a reason instead of running out
        // its 10 seconds.
        EXPECT_TRUE(Get(redirect.Port(), "/callback?code=%zz").starts_with("400"));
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
