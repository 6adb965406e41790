/*
 * Checks small engine services on their own: key presses, events, resource names and loading, and
 * the main-thread queue. Several tests share one theme, which is when a change takes effect: a key
 * press lasts one frame, and a listener or task added during a pass waits for the next pass.
 */
#include "engine/Engine.h"
#include "engine/Event.h"
#include "engine/GameObject.h"
#include "engine/Resources.h"

#include <gtest/gtest.h>

using namespace lumi::engine;

namespace {

TEST(InputTest, KeyWentDownHoldsForOneFrame) {
    Engine engine;
    struct Watcher : Component {
        int downs = 0;
        // Adds one for each frame that sees the press, so a press still reported in the second
        // step would make the total 2.
        void Update() override { downs += Engine::Current().GetInput().GetKeyDown(KeyCode::Escape); }
    };
    auto* w = GameObject::Create("w")->AddComponent<Watcher>();
    engine.GetInput().PressKey(KeyCode::Escape);
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_EQ(w->downs, 1);
}

TEST(EventTest, ListenersReleasedByTokenAndChangesDuringRaiseWaitForNextRaise) {
    Event<int> e;
    int sum = 0;
    Event<int>::Token late = 0;
    auto first = e.Subscribe([&](int v) {
        sum += v;
        // Zero stands for not yet subscribed, so only the first raise adds this listener. That
        // raise leaves sum at 1; the second adds 1 + 100 and makes 102.
        if (!late) late = e.Subscribe([&](int v2) { sum += 100 * v2; });
    });
    e.Invoke(1);
    EXPECT_EQ(sum, 1);
    e.Invoke(1);
    EXPECT_EQ(sum, 102);
    e.Unsubscribe(first);
    e.Unsubscribe(late);
    EXPECT_FALSE(e.HasListeners());
    e.Invoke(5);
    EXPECT_EQ(sum, 102);
}

TEST(ResourcesTest, NamesThatLeaveTheirFolderAreRefused) {
    struct Case {
        const char* name;
        bool safe;
    };
    // Subfolders are allowed, but a climb, an absolute path, a backslash, a leading dot or an
    // empty name is not, and PathInFolder has to throw for every name IsSafeName rejects.
    for (auto c : {Case{"bonjour", true}, Case{"World_0/SubWorld_0/Level_0", true}, Case{"../etc/passwd", false},
                   Case{"/etc/passwd", false}, Case{"a/../../b", false}, Case{"", false}, Case{"a\\b", false},
                   Case{"./x", false}}) {
        EXPECT_EQ(Resources::IsSafeName(c.name), c.safe) << c.name;
        if (!c.safe) {
            EXPECT_THROW(Resources::PathInFolder("para", c.name, ".wav"), ResourceError) << c.name;
        }
    }
    EXPECT_EQ(Resources::PathInFolder("para", "merci", ".wav"), Resources::Root() / "para" / "merci.wav");
}

TEST(ResourcesTest, MissingFileIsAnErrorNamingThePath) {
    try {
        Resources::LoadText("no/such/file.json");
        FAIL() << "expected ResourceError";
    } catch (const ResourceError& e) {
        EXPECT_NE(std::string(e.what()).find("no/such/file.json"), std::string::npos);
    }
}

TEST(MainThreadQueueTest, WorkPostedDuringADrainWaitsForTheNext) {
    MainThreadQueue q;
    int runs = 0;
    q.Post([&] {
        ++runs;
        q.Post([&] { ++runs; });
    });
    // The count returned covers only tasks run in this pass, so a task that posts another cannot
    // keep one drain going forever.
    EXPECT_EQ(q.Drain(), 1u);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(q.Drain(), 1u);
    EXPECT_EQ(runs, 2);
}

}  // namespace
