/*
 * Checks the order and timing of component callbacks, deferred destruction, lookups by type and
 * name, and parented transforms. Most tests use a fixture that owns an engine and a log; a
 * recording component writes "tag:callback" entries to that log through a global pointer, and the
 * tests compare the log after each action or frame. Adding a component or changing its active
 * state can call back at once, while Start, Update and LateUpdate need a Step. The last two tests
 * build their own engine and count calls inside their components.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Ref.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace lumi::engine;

namespace {

// Components have no link to the fixture, so they reach its log through this pointer. It is null
// outside a running fixture test.
std::vector<std::string>* journal = nullptr;

// The tag is read when a callback runs, not when the component is added. A test that renames its
// recorder after AddComponent still finds the first Awake and OnEnable under "r".
class Recorder : public Component {
public:
    std::string tagName = "r";

protected:
    void Awake() override { Note("Awake"); }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // The null check lets callbacks that arrive after TearDown pass without being recorded.
    void Note(const char* what) {
        if (journal) journal->push_back(tagName + ":" + what);
    }
};

// Fails in every Update, to show that the engine contains the exception.
class Thrower : public Component {
protected:
    void Update() override { throw std::runtime_error("boom in update"); }
};

struct LifecycleTest : ::testing::Test {
    Engine engine;
    std::vector<std::string> log;
    // Set before the test body and cleared after it. The log is declared after the engine and so
    // is destroyed first; a callback during the engine's destruction must not find a pointer to
    // it.
    void SetUp() override { journal = &log; }
    void TearDown() override { journal = nullptr; }
};

TEST_F(LifecycleTest, CallsRunInOrderAndDestroyIsDeferredToFrameEnd) {
    GameObject* go = GameObject::Create("a");
    auto* r = go->AddComponent<Recorder>();
    // Awake and OnEnable have already run inside AddComponent, with no Step so far.
    EXPECT_EQ(log, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
    engine.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"r:Awake", "r:OnEnable", "r:Start", "r:Update", "r:LateUpdate"}));

    // Refs do not keep their target alive. They turn empty once it is destroyed, unlike the raw
    // pointers above, which must not be used after that.
    Ref<Recorder> ref(r);
    Ref<GameObject> goRef(go);
    log.clear();
    Object::Destroy(go);
    EXPECT_TRUE(ref);  // still there until the frame ends
    // The doomed object still gets a full frame of Update and LateUpdate before OnDisable and
    // OnDestroy. Start is absent because it ran in the first Step.
    engine.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"r:Update", "r:LateUpdate", "r:OnDisable", "r:OnDestroy"}));
    EXPECT_FALSE(ref);
    EXPECT_FALSE(goRef);
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(LifecycleTest, DeactivationDisablesSubtreeAndReactivationEnablesAgain) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform().SetParent(&parent->transform());
    child->AddComponent<Recorder>()->tagName = "c";
    engine.Step(0.1f);
    log.clear();
    parent->SetActive(false);
    // The child's own flag stays set; only the state that takes its parents into account changes.
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_TRUE(child->activeSelf());
    engine.Step(0.1f);
    EXPECT_EQ(log, (std::vector<std::string>{"c:OnDisable"}));
    log.clear();
    parent->SetActive(true);
    engine.Step(0.1f);
    // Neither Awake nor Start comes back: enabling again repeats OnEnable alone and then the
    // per-frame calls.
    EXPECT_EQ(log, (std::vector<std::string>{"c:OnEnable", "c:Update", "c:LateUpdate"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesOnlyWhenFirstActivated) {
    GameObject* go = GameObject::Create("sleeper");
    // Must come before AddComponent, which would otherwise call Awake at once.
    go->SetActive(false);
    go->AddComponent<Recorder>();
    engine.Step(0.1f);
    EXPECT_TRUE(log.empty());
    go->SetActive(true);
    // Activation wakes the component immediately, without waiting for a Step.
    EXPECT_EQ(log, (std::vector<std::string>{"r:Awake", "r:OnEnable"}));
}

TEST_F(LifecycleTest, StartComesOnTheFrameAfterTheComponentIsFirstEnabledAndOnlyOnce) {
    GameObject* sleeper = GameObject::Create("sleeper");
    sleeper->SetActive(false);
    sleeper->AddComponent<Recorder>();
    // This one is awake and was enabled for a moment, but is disabled before any frame runs. It
    // covers a Start that was already due, where the sleeper has not even been woken.
    auto* off = GameObject::Create("off")->AddComponent<Recorder>();
    off->tagName = "o";
    off->SetEnabled(false);
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:Start") + std::count(log.begin(), log.end(), "o:Start"), 0);
    sleeper->SetActive(true);
    off->SetEnabled(true);
    off->SetEnabled(false);
    off->SetEnabled(true);  // queued twice, started once
    engine.Step(0.1f);
    // Both have started by now, so switching the sleeper off and on again must not bring a second
    // Start.
    sleeper->SetActive(false);
    sleeper->SetActive(true);
    engine.Step(0.1f);
    EXPECT_EQ(std::count(log.begin(), log.end(), "r:Start"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "o:Start"), 1);
}

TEST_F(LifecycleTest, FindingByTypeFollowsComponentsThatComeAndGo) {
    // Derives from Recorder, so a search for the base type has to return it as well, while a
    // search for Special must not return a plain Recorder.
    struct Special : Recorder {};
    auto* first = GameObject::Create("a")->AddComponent<Recorder>();
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{first}));
    EXPECT_TRUE(engine.FindObjectsOfType<Special>().empty());
    GameObject* b = GameObject::Create("b");
    auto* special = b->AddComponent<Special>();
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{first, special}));
    EXPECT_EQ(engine.FindObjectOfType<Special>(), special);
    // Components on inactive objects are left out of the search and come back on reactivation.
    b->SetActive(false);
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{first}));
    b->SetActive(true);
    Object::Destroy(first->gameObject());
    // Destruction takes effect at the end of this frame; only then must the search stop returning
    // the first recorder.
    engine.Step(0.1f);
    EXPECT_EQ(engine.FindObjectsOfType<Recorder>(), (std::vector<Recorder*>{special}));
}

TEST_F(LifecycleTest, ThrowingUpdateIsLoggedAndOthersStillRun) {
    auto sink = std::make_shared<CaptureLogSink>();
    Log::AddSink(sink);
    GameObject::Create("bad")->AddComponent<Thrower>();
    GameObject::Create("good")->AddComponent<Recorder>();
    engine.Step(0.1f);
    // The sink list is shared by the whole process, so the sink is taken out before the checks to
    // keep later tests from logging into it.
    Log::RemoveSink(sink);
    // One frame means one throw, so the error must be logged exactly once.
    EXPECT_EQ(sink->Count(LogLevel::Error, "boom in update"), 1);
    EXPECT_NE(std::find(log.begin(), log.end(), "r:Update"), log.end());
}

TEST_F(LifecycleTest, ShutdownSendsQuitThenDestroysEverything) {
    // Writes to a flag outside itself, because the component no longer exists when the test looks
    // at the result.
    struct Quitter : Component {
        bool* quit;
        explicit Quitter(bool* q) : quit(q) {}
        void OnApplicationQuit() override { *quit = true; }
    };
    bool quit = false;
    GameObject* go = GameObject::Create("q");
    go->AddComponent<Quitter>(&quit);
    go->AddComponent<Recorder>();
    Ref<GameObject> ref(go);
    engine.Shutdown();
    EXPECT_TRUE(quit);
    EXPECT_FALSE(ref);
    EXPECT_NE(std::find(log.begin(), log.end(), "r:OnDestroy"), log.end());
}

TEST_F(LifecycleTest, FindObjectsAndChildrenByTypeAndName) {
    GameObject* root = GameObject::Create("root");
    GameObject* child = GameObject::Create("arm");
    child->transform().SetParent(&root->transform());
    auto* r = child->AddComponent<Recorder>();
    // The root has no Recorder of its own, so the result must come from the child.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
    EXPECT_EQ(root->transform().Find("arm"), &child->transform());
    EXPECT_EQ(GameObject::Find("arm"), child);
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), r);
    child->SetActive(false);
    EXPECT_EQ(engine.FindObjectOfType<Recorder>(), nullptr);
}

TEST_F(LifecycleTest, WorldTransformComposesThroughParent) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = GameObject::Create("c");
    parent->transform().localPosition = {1, 0, 0};
    // The local position is set after the reparenting, so the result does not depend on how
    // SetParent treats the old one.
    child->transform().SetParent(&parent->transform(), false);
    child->transform().localPosition = {0, 0, 2};
    auto p = child->transform().position();
    EXPECT_FLOAT_EQ(p.x, 1);
    EXPECT_FLOAT_EQ(p.z, 2);
    // SetPosition takes world coordinates: world x 5 minus the parent's 1 leaves a local x of 4.
    child->transform().SetPosition({5, 0, 5});
    EXPECT_FLOAT_EQ(child->transform().localPosition.x, 4);
}

}  // namespace

namespace {

TEST(LateUpdateTest, AComponentAddedLaterStillGetsItsLateUpdate) {
    Engine engine;
    // Overrides nothing, so the first frames run without a single LateUpdate to call.
    struct Plain : Component {};
    struct Late : Component {
        int calls = 0;
        void LateUpdate() override { ++calls; }
    };
    GameObject::Create("plain")->AddComponent<Plain>();
    engine.Step(0.1f);
    engine.Step(0.1f);  // by now no component has a LateUpdate to call
    auto* late = GameObject::Create("late")->AddComponent<Late>();
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_EQ(late->calls, 2);
    // Removes the only component with a LateUpdate, then repeats the check with a new one. The
    // count above is read first, since the pointer is dead after the next Step.
    Object::Destroy(late->gameObject());
    engine.Step(0.1f);
    auto* again = GameObject::Create("again")->AddComponent<Late>();
    engine.Step(0.1f);
    EXPECT_EQ(again->calls, 1);
}

}  // namespace

namespace {

TEST(StartListTest, AComponentDestroyedBeforeItEverStartedIsForgotten) {
    Engine engine;
    struct Counter : Component {
        int starts = 0;
        void Start() override { ++starts; }
    };
    GameObject* parent = GameObject::Create("parent");
    GameObject* sleeper = GameObject::Create("sleeper");
    sleeper->transform().SetParent(&parent->transform());
    // Inactive before the component is added, so it is never woken and its Start stays
    // outstanding.
    sleeper->SetActive(false);
    sleeper->AddComponent<Counter>();  // waits for a Start that never comes
    engine.Step(0.1f);
    // Only the parent is destroyed by name; the sleeper has to go with it as its child.
    Object::Destroy(parent);
    engine.Step(0.1f);
    // The freed component is gone from the Start list (AddressSanitizer sees any read of it).
    auto* fresh = GameObject::Create("fresh")->AddComponent<Counter>();
    // A new component makes the engine work through its pending Starts again, where a leftover
    // entry for the freed one would be touched.
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_EQ(fresh->starts, 1);
}

}  // namespace
