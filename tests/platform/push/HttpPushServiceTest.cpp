/*
 * Runs the push client against a real server on a loopback port and checks consent, tag delivery,
 * repeated notifications and reconnecting. The client hands its callbacks to a queue, and they run
 * when RunUntil drains it on the test's thread. Each channel event adds a line of text to `seen`,
 * so the tests can check both what happened and in which order. Server and client can be stopped
 * and replaced separately within a test, while the client's preferences and the temporary folder
 * stay.
 */
#include "platform/push/HttpPushService.h"

#include "PushListener.h"
#include "PushService.h"
#include "SqlitePushStore.h"
#include "engine/MainThreadQueue.h"
#include "support/MemoryDevicePrefs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumi::platform {
namespace {

using namespace std::chrono_literals;
using json = nlohmann::json;

// A push server on loopback (its own SQLite file) and the app's client with in-memory prefs;
// the test plays the main thread by draining the client's queue.
class HttpPushServiceTest : public ::testing::Test {
protected:
    // The client goes first, while its server is still there, so it does not spend its last
    // moments reconnecting.
    void TearDown() override {
        client.reset();
        StopServer();
    }

    // Port 0 lets the system choose a free port, which the listener then reports. The file name
    // decides what the server remembers: the same name brings back earlier installations, a new
    // one starts empty.
    void StartServer(int port = 0, const std::string& file = "push.sqlite3") {
        store = std::make_unique<server::SqlitePushStore>((dir.path() / file).string());
        service = std::make_unique<server::PushService>(*store);
        listener = std::make_unique<server::PushListener>(*service, server::PushListener::Config{}, [](std::string_view) {});
        listener->Start("127.0.0.1", port);
    }
    // Takes the layers down in the reverse of the order they were built, since each was given a
    // reference to the one below. Calling it with no server running does nothing, so TearDown may
    // follow a test that has already stopped it.
    void StopServer() {
        if (listener) listener->Stop();
        listener.reset();
        service.reset();
        store.reset();
    }
    // Starts a server just to learn a port that works, then stops it. A client can then be pointed
    // at an address where nobody answers yet, and a server can be started there later.
    int FreePort() {
        StartServer();
        const int port = listener->Port();
        StopServer();
        return port;
    }

    void MakeClient(int port) {
        HttpPushService::Config config;
        config.address = "http://127.0.0.1:" + std::to_string(port) + "/";
        // Short waits, so that several failed attempts fit into a fraction of a second of test
        // time.
        config.firstRetry = 50ms;
        config.longestRetry = 200ms;
        // The preferences belong to the fixture, so a second client made here finds the
        // installation id and waiting tags that the first one saved.
        client = std::make_unique<HttpPushService>(config, prefs, engine::MainThreadQueue::PosterFor(queue));
        PushChannelEvents events;
        events.connected = [this](const std::string& id) { seen.push_back("connected " + id); };
        events.disconnected = [this](const std::string& why) { seen.push_back("disconnected: " + why); };
        events.tagStored = [this](const std::string& k, const std::string& v) { seen.push_back("tag " + k + "=" + v); };
        events.received = [this](const PushNotification& n) {
            seen.push_back("notification " + n.id + " " + n.body);
            received.push_back(n);
        };
        // Set before Initialize, so the handlers are in place before the client has anything to
        // report.
        client->SetChannelEvents(events);
        client->Initialize("lumi-test", [this](const PushNotification&) { ++opened; }, true);
    }

    // Plays the main thread until `done` holds or 10 s pass.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            // Drained before `done` is asked, so the condition sees what the callbacks just
            // changed. With a condition that is never true, this simply runs the main thread for
            // the whole limit.
            queue->Drain();
            if (done()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    // Looks through the whole history, so a line from earlier in the test still matches.
    // "connected " does not match a "disconnected: " line, because the comparison starts at the
    // first character.
    bool Saw(const std::string& prefix) const {
        for (const auto& line : seen)
            if (line.rfind(prefix, 0) == 0) return true;
        return false;
    }
    std::string Installation() const { return prefs.GetString(HttpPushService::kInstallationKey); }

    lumi::testing::TempDir dir;
    std::shared_ptr<engine::MainThreadQueue> queue = std::make_shared<engine::MainThreadQueue>();
    MemoryDevicePrefs prefs;
    std::unique_ptr<server::SqlitePushStore> store;
    std::unique_ptr<server::PushService> service;
    std::unique_ptr<server::PushListener> listener;
    std::unique_ptr<HttpPushService> client;
    std::vector<std::string> seen;
    std::vector<PushNotification> received;
    int opened = 0;
};

TEST_F(HttpPushServiceTest, NothingIsSentBeforeConsentAndTagsWaitUntilTheServerHasThem) {
    StartServer();
    MakeClient(listener->Port());
    client->SendTag("gems_earned", "10");
    client->SendTag("gems_current", "3");
    client->SendTag("gems_current", "5");  // the latest value is the one that waits
    // Gives the client time in which it could wrongly contact the server before the zero is
    // checked.
    RunUntil([] { return false; }, 300ms);
    EXPECT_EQ(service->Installations(), 0u);
    // Pairs in an array keep the order of sending, which an object would not promise. Each key has
    // one entry, so "5" replaced "3" in the second place.
    EXPECT_EQ(prefs.GetString(HttpPushService::kPendingTagsKey), R"([["gems_earned","10"],["gems_current","5"]])");

    client->ProvideUserConsent(true);
    // gems_current was queued last, so once it is confirmed gems_earned should be too.
    ASSERT_TRUE(RunUntil([&] { return Saw("tag gems_current"); })) << ::testing::PrintToString(seen);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0], "connected " + Installation());
    EXPECT_EQ(seen[1], "tag gems_earned=10");  // in the order sent
    EXPECT_EQ(seen[2], "tag gems_current=5");
    EXPECT_EQ(service->Installation(Installation())->tags,
              (server::PushService::Tags{{"gems_current", "5"}, {"gems_earned", "10"}}));
    EXPECT_EQ(prefs.GetString(HttpPushService::kPendingTagsKey), "[]");

    // While the poll is held, a new tag goes out at once.
    client->SendTag("gems_current", "7");
    // The value is part of the prefix because "tag gems_current=5" is already in the history.
    ASSERT_TRUE(RunUntil([&] { return Saw("tag gems_current=7"); }, 3s));
    EXPECT_EQ(service->Installation(Installation())->tags.at("gems_current"), "7");
}

TEST_F(HttpPushServiceTest, NotificationsArriveAtOnceAndComeAgainUntilAcknowledged) {
    StartServer();
    MakeClient(listener->Port());
    client->ProvideUserConsent(true);
    // Held() at 1 means the client's poll is waiting at the server, so the push below can answer
    // it directly.
    ASSERT_TRUE(RunUntil([&] { return Saw("connected") && service->Held() == 1; }));
    const std::string id = Installation();

    const auto pushed = service->Push(id, "hello", R"({"word":"onw","n":"5"})");
    ASSERT_TRUE(pushed);
    ASSERT_TRUE(RunUntil([&] { return !received.empty(); }, 2s));
    EXPECT_EQ(received[0].id, pushed->id);
    EXPECT_EQ(received[0].body, "hello");
    EXPECT_EQ(received[0].additionalData.at("word"), "onw");
    // Compared as parsed JSON, so spacing and key order do not matter.
    EXPECT_EQ(json::parse(received[0].dataJson), json({{"word", "onw"}, {"n", "5"}}));
    EXPECT_EQ(opened, 1);  // the opened handler hears of it too

    // Not acknowledged: a new run of the client gets it again, with the same installation.
    client.reset();
    // Cleared so that the wait below can only be ended by a delivery to the new client.
    received.clear();
    MakeClient(listener->Port());
    client->ProvideUserConsent(true);
    ASSERT_TRUE(RunUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].id, pushed->id);
    EXPECT_EQ(Installation(), id);
    client->Acknowledge(pushed->id);
    // The server's count falls to zero only when the acknowledgement has arrived there, so this
    // checks the whole round trip.
    ASSERT_TRUE(RunUntil([&] { return service->Installation(id)->pending == 0; }));
    EXPECT_EQ(received.size(), 1u);
}

TEST_F(HttpPushServiceTest, ReconnectsWithBackOffAndRegistersAnewWithAServerThatForgotIt) {
    const int port = FreePort();
    MakeClient(port);
    client->ProvideUserConsent(true);
    ASSERT_TRUE(RunUntil([&] { return Saw("disconnected: "); }));
    EXPECT_FALSE(Saw("connected "));
    // Failing again and again is said once.
    RunUntil([] { return false; }, 400ms);
    // The 400 ms above leave room for further attempts at waits of 50 to 200 ms, yet only the
    // first failure adds a line.
    EXPECT_EQ(std::count_if(seen.begin(), seen.end(), [](auto& l) { return l.rfind("disconnected", 0) == 0; }), 1);

    StartServer(port);
    ASSERT_TRUE(RunUntil([&] { return Saw("connected "); }));
    const std::string first = Installation();
    // Waits for a held poll, so that stopping the server breaks a connection in use.
    ASSERT_TRUE(RunUntil([&] { return service->Held() == 1; }));

    // The server goes, and comes back with an empty store: the client says so, then registers again.
    StopServer();
    // Asks about the last line, since the history already holds a "disconnected: " from the start
    // of the test.
    ASSERT_TRUE(RunUntil([&] { return seen.back().rfind("disconnected: ", 0) == 0; }));
    StartServer(port, "other.sqlite3");
    ASSERT_TRUE(RunUntil([&] { return seen.back().rfind("connected ", 0) == 0; }));
    // The new store does not know the saved id, so the client has to take a new one and save it in
    // place of the old.
    EXPECT_NE(Installation(), first);
    EXPECT_EQ(seen.back(), "connected " + Installation());
    EXPECT_TRUE(service->Installation(Installation()));
}

}  // namespace
}  // namespace lumi::platform
