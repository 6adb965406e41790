/*
 * Checks the life of a Singleton and of delayed Timer tasks. Instance() first looks for a live
 * component of the type and creates a persistent object only when there is none; once that object
 * is destroyed it returns null. Timer tasks belong to a component and run from the engine's steps,
 * so the tests move time by stepping 0.1 s at a time.
 */
#include "core/Singleton.h"
#include "core/Timer.h"
#include "engine/GameObject.h"
#include "support/CoreFixture.h"

using namespace lumi;

namespace {

class Gadget : public Singleton<Gadget> {};
struct PlainThing : engine::Component {};

using SingletonTest = lumi::testing::CoreFixture;

TEST_F(SingletonTest, CreatesANamedPersistentObjectWhenNoneExists) {
    Gadget* g = Gadget::Instance();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->gameObject()->name, "(singleton) Gadget");
    EXPECT_EQ(g->gameObject()->scene(), &engine->Scenes().PersistentScene());
    EXPECT_EQ(Gadget::Instance(), g);
}

TEST_F(SingletonTest, FindsAnExistingComponentOfAnyType) {
    auto* thing = engine::GameObject::Create("thing")->AddComponent<PlainThing>();
    // PlainThing does not derive from Singleton, so the lookup goes by component type alone.
    EXPECT_EQ(Singleton<PlainThing>::Instance(), thing);
}

TEST_F(SingletonTest, MoreThanOneLiveInstanceIsLoggedAndTheFirstReturned) {
    // Both are added directly, without Instance(), which is how a duplicate can arise.
    auto* first = engine::GameObject::Create("a")->AddComponent<Gadget>();
    engine::GameObject::Create("b")->AddComponent<Gadget>();
    EXPECT_EQ(Gadget::Instance(), first);
    EXPECT_EQ(log->Count(engine::LogLevel::Error,
                         "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                         "Reopening the scene might fix it."),
              1);
}

TEST_F(SingletonTest, AfterDestroyTheTypeIsNeverCreatedAgain) {
    Gadget* g = Gadget::Instance();
    engine::Object::Destroy(g->gameObject());
    // The step lets the destruction complete before the type is asked for again.
    engine->Step(0.1f);
    EXPECT_EQ(Gadget::Instance(), nullptr);
    EXPECT_TRUE(log->Contains(
        "[Singleton] Instance 'Gadget' already destroyed on application quit. Won't create again - returning null."));
}

struct Owner : engine::Component {};

TEST_F(SingletonTest, TimerNeverRunsInsideTheCallAndRunsAfterTheDelay) {
    auto* owner = engine::GameObject::Create("owner")->AddComponent<Owner>();
    int zero = 0, later = 0;
    Timer::Schedule(owner, 0.0f, [&] { ++zero; });
    Timer::Schedule(owner, 0.5f, [&] { ++later; });
    // Even a zero delay waits for the next step, so callers can finish their own work first.
    EXPECT_EQ(zero, 0);
    engine->Step(0.1f);
    EXPECT_EQ(zero, 1);
    // Four steps in all make 0.4 s, short of 0.5; three more make 0.7 s. Neither check sits on the
    // boundary, where float rounding could decide.
    for (int i = 0; i < 3; ++i) engine->Step(0.1f);
    EXPECT_EQ(later, 0);
    for (int i = 0; i < 3; ++i) engine->Step(0.1f);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(zero, 1);
}

TEST_F(SingletonTest, TimerTaskDiesWithItsOwnerDestroyedOrDeactivated) {
    auto* gone = engine::GameObject::Create("gone")->AddComponent<Owner>();
    auto* hidden = engine::GameObject::Create("hidden")->AddComponent<Owner>();
    int ran = 0;
    Timer::Schedule(gone, 0.2f, [&] { ++ran; });
    Timer::Schedule(hidden, 0.2f, [&] { ++ran; });
    engine::Object::Destroy(gone->gameObject());
    hidden->gameObject()->SetActive(false);
    for (int i = 0; i < 10; ++i) engine->Step(0.1f);
    // Reactivating the owner and waiting another second shows that the task was dropped, not
    // paused.
    hidden->gameObject()->SetActive(true);
    for (int i = 0; i < 10; ++i) engine->Step(0.1f);
    EXPECT_EQ(ran, 0);
}

}  // namespace
