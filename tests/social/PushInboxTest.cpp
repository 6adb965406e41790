/*
 * Tests how PushInbox handles notifications: it announces each on the event bus, checks and queues
 * puzzles in the device prefs, and acknowledges to the push service. Deliver calls the handler the
 * inbox registered with RecordingPush, and the results show up in three places: the event lines,
 * the stored queue and the acknowledged ids.
 */
#include "social/PushInbox.h"

#include "core/PushedPuzzleArrived.h"
#include "engine/EventBus.h"
#include "platform/push/PushService.h"
#include "puzzle/PushedPuzzleCheck.h"
#include "social/PushEvents.h"
#include "support/MemoryDevicePrefs.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace lumi {
namespace {

using json = nlohmann::json;

// Records what the inbox asks of the service.
class RecordingPush final : public platform::PushService {
public:
    void Initialize(std::string_view, OpenedHandler, bool) override {}
    void ProvideUserConsent(bool) override {}
    void SetInFocusDisplaying(std::string_view) override {}
    void SendTag(std::string_view, std::string_view) override {}
    // Keeps the handlers so that Deliver can later play the part of the channel.
    void SetChannelEvents(platform::PushChannelEvents given) override { events = std::move(given); }
    void Acknowledge(std::string_view id) override { acks.emplace_back(id); }

    platform::PushChannelEvents events;
    std::vector<std::string> acks;
};

class PushInboxTest : public ::testing::Test {
protected:
    PushInboxTest() {
        // All three events write to one list, so the tests can also check the order between
        // different kinds.
        connections.push_back(bus.Subscribe<PushNotificationReceived>(
            [this](const PushNotificationReceived& e) { lines.push_back("notification " + e.id + " \"" + e.body + "\""); }));
        connections.push_back(bus.Subscribe<PushedPuzzleArrived>(
            [this](const PushedPuzzleArrived& e) { lines.push_back("puzzle received " + e.id); }));
        connections.push_back(bus.Subscribe<PushPuzzleRefused>(
            [this](const PushPuzzleRefused& e) { lines.push_back("refused " + e.id + ": " + e.why); }));
    }
    // Delivered as the channel delivers: through the events the inbox subscribed to.
    void Deliver(const std::string& id, const json& data, const std::string& body = "Bonus") {
        platform::PushNotification notification{id, body, {}, data.dump()};
        // Without a registered handler the call below would have nothing to run, so the delivery
        // fails here instead.
        ASSERT_TRUE(push.events.received);
        push.events.received(notification);
    }
    json Queue() const { return json::parse(prefs.GetString(PushInbox::kQueueKey, "[]")); }

    static json Puzzle(const std::string& gems = "5") {
        return {{"word", "onw"}, {"answer", "now|own|won"}, {"valid_word", "now|own|won"}, {"bonus_gem", gems}};
    }

    engine::EventBus bus;
    std::vector<engine::Connection> connections;
    std::vector<std::string> lines;
    RecordingPush push;
    platform::MemoryDevicePrefs prefs;
    // Declared last because it is built on the push service, prefs and bus, and so is destroyed
    // before them.
    PushInbox inbox{push, prefs, bus, [](const std::string& data) { return PushedPuzzleCheck::CheckText(data); }};
};

TEST_F(PushInboxTest, ASoundPuzzleIsQueuedOnceInOrderAndEveryNotificationAcknowledged) {
    Deliver("n1", Puzzle("5"));
    Deliver("n2", Puzzle("7"));
    Deliver("n1", Puzzle("5"));  // delivered again: at least once
    Deliver("n3", {{"promo", "hello"}}, "Hi\nthere");  // an ordinary notification
    // The second n1 is announced again but not queued again. The ordinary n3 is neither queued nor
    // refused, and the line break in its body becomes a space.
    EXPECT_EQ(lines, (std::vector<std::string>{"notification n1 \"Bonus\"", "puzzle received n1",
                                               "notification n2 \"Bonus\"", "puzzle received n2",
                                               "notification n1 \"Bonus\"", "notification n3 \"Hi there\""}));
    EXPECT_EQ(Queue(), json::array({json{{"id", "n1"}, {"data", Puzzle("5")}}, json{{"id", "n2"}, {"data", Puzzle("7")}}}));
    // The repeat is acknowledged as well, so n1 appears twice.
    EXPECT_EQ(push.acks, (std::vector<std::string>{"n1", "n2", "n1", "n3"}));
}

TEST_F(PushInboxTest, APlayedPuzzleComingAgainIsNotQueuedAgain) {
    Deliver("n1", Puzzle());
    // The puzzle screen takes it from the queue and plays it; the server re-delivers it.
    prefs.SetString(PushInbox::kQueueKey, "[]");
    // The queue is empty now, so it can't show that n1 came before; the inbox has to remember
    // deliveries apart from it.
    Deliver("n1", Puzzle());
    EXPECT_EQ(Queue(), json::array());
    EXPECT_EQ(push.acks.size(), 2u);
}

TEST_F(PushInboxTest, ARefusedPuzzleChangesNothingAndIsAcknowledged) {
    Deliver("n1", Puzzle());
    const std::string before = prefs.GetString(PushInbox::kQueueKey);
    const std::string delivered = prefs.GetString(PushInbox::kDeliveredKey);
    // Cleared so the indexes below count from the refused deliveries: each gives a notification
    // line and then a refusal, which puts the refusals at 1 and 3.
    lines.clear();
    Deliver("bad", Puzzle("-5"));
    Deliver("odd", {{"word", 3}});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "refused bad: bonus_gem \"-5\" is not a whole number from 0 to 1000");
    EXPECT_EQ(lines[3], "refused odd: \"word\" is not text");
    EXPECT_EQ(prefs.GetString(PushInbox::kQueueKey), before);
    // A refused id is not recorded as delivered, though it is acknowledged like the others.
    EXPECT_EQ(prefs.GetString(PushInbox::kDeliveredKey), delivered);
    EXPECT_EQ(push.acks, (std::vector<std::string>{"n1", "bad", "odd"}));
}

}  // namespace
}  // namespace lumi
