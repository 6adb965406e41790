/*
 * Checks who hears an event and for how long. A Connection ties a listener to its holder's
 * lifetime, and the bus hands out the same kind of handle for each message type. The last test
 * covers state kept per engine and looked up by type.
 */
#include "engine/Engine.h"
#include "engine/Event.h"
#include "engine/EventBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace lumi::engine {
namespace {

struct Said {
    std::string text;
};
struct Counted {
    int n = 0;
};

TEST(ConnectionTest, ReleasesWithItsHolderAndSurvivesTheEvent) {
    Event<int> e;
    int calls = 0;
    {
        Connection c = e.Connect([&](int) { ++calls; });
        e.Invoke(1);
        // The subscription moves with the handle, so the listener still runs once per raise. Two
        // calls happen in this scope, and none after moved is destroyed.
        Connection moved = std::move(c);
        EXPECT_FALSE(c.Connected());
        e.Invoke(1);
    }
    e.Invoke(1);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(e.HasListeners());

    // The event may go first: releasing afterwards does nothing.
    auto doomed = std::make_unique<Event<>>();
    Connection late = doomed->Connect([] {});
    // The event dies while late still refers to it, so Release must not touch the event.
    doomed.reset();
    late.Release();
    EXPECT_FALSE(late.Connected());
}

TEST(ConnectionTest, AListenerReleasedDuringARaiseIsNotCalledLaterInIt) {
    Event<> e;
    std::vector<std::string> calls;
    // Declared before the first listener so that its lambda can capture it; it is filled in only
    // after both exist. Listeners run in the order they were added, so the release comes before
    // the second one's turn.
    Connection second;
    Connection first = e.Connect([&] {
        calls.push_back("first");
        second.Release();  // its owner went away while the event was being raised
    });
    second = e.Connect([&] { calls.push_back("second"); });
    e.Invoke();
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST(EventBusTest, EachTypeReachesOnlyItsListenersAndNobodyListeningIsFine) {
    EventBus bus;
    // No listener exists yet. The message is dropped rather than kept, since said later holds only
    // "hello".
    bus.Raise(Said{"before anyone listens"});
    std::vector<std::string> said;
    int counted = 0;
    Connection a = bus.Subscribe<Said>([&](const Said& s) { said.push_back(s.text); });
    Connection b = bus.Subscribe<Counted>([&](const Counted& c) { counted += c.n; });
    bus.Raise(Said{"hello"});
    bus.Raise(Counted{3});
    a.Release();
    bus.Raise(Said{"unheard"});
    EXPECT_EQ(said, std::vector<std::string>{"hello"});
    EXPECT_EQ(counted, 3);
}

TEST(RunStateTest, EveryEngineStartsCleanAndKeepsItsOwn) {
    struct Panel {
        int opened = 0;
    };
    Engine outer;
    outer.RunState<Panel>().opened = 2;
    {
        // Made while outer is alive, so both hold a Panel at once. The inner one starts at 0 and
        // its 7 must not reach outer, which still reads 2 afterwards.
        Engine inner;
        EXPECT_EQ(inner.RunState<Panel>().opened, 0);
        inner.RunState<Panel>().opened = 7;
        EXPECT_EQ(&Engine::Current(), &inner);
    }
    EXPECT_EQ(outer.RunState<Panel>().opened, 2);
    Engine next;
    EXPECT_EQ(next.RunState<Panel>().opened, 0);
}

}  // namespace
}  // namespace lumi::engine
