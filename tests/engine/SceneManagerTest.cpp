/*
 * Drives the scene manager through a real Engine and checks which objects exist, which are awake
 * and which scene owns them after loads, unloads and moves between scenes. Scenes are registered
 * as builders that queue small build steps. A plain load has its result ready on return, while an
 * async load advances as the test calls Step. GameObject's static calls take no engine argument,
 * so the Engine has to be constructed before the first object is created or looked up.
 */
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace lumi::engine;

namespace {

// Remembers whether Awake ran, which separates an object that has merely been built from one that
// has been woken.
struct Marker : Component {
    bool awake = false;
    void Awake() override { awake = true; }
};

// A scene of `steps` build steps, each adding one object with a Marker.
SceneBuilder StepsOf(int steps, const std::string& prefix) {
    // Captures by value because the builder runs long after this call returns. The inner lambda
    // copies `i` too, since each step runs after the loop has moved on.
    return [steps, prefix](SceneBuildSteps& build) {
        for (int i = 0; i < steps; ++i)
            build.Add([i, prefix](Scene&) { GameObject::Create(prefix + std::to_string(i))->AddComponent<Marker>(); });
    };
}

TEST(SceneManagerTest, AdditiveBackgroundLoadProgressRisesOverFrames) {
    Engine engine;
    auto& scenes = engine.Scenes();
    scenes.RegisterScene("Menu", StepsOf(1, "menu"));
    scenes.RegisterScene("House", StepsOf(4, "house"));
    scenes.LoadScene("Menu");
    // Subscribed after Menu has loaded, so only House can appear in the list.
    std::vector<std::string> loaded;
    scenes.sceneLoaded.Subscribe([&](Scene& s) { loaded.push_back(s.name()); });

    auto op = scenes.LoadSceneAsync("House", true);
    // The reading before the first frame is kept as well, so the strict rise below also covers the
    // first step.
    std::vector<float> progress{op->progress};
    while (!op->isDone) {
        engine.Step(1.0f / 60);
        progress.push_back(op->progress);
        // Stops a load that never finishes: the list starts with one entry, so the nineteenth
        // unfinished frame fails the test.
        ASSERT_LT(progress.size(), 20u);
    }
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GT(progress[i], progress[i - 1]);
    EXPECT_GE(progress.size(), 5u);  // one frame per step, and one to finish
    EXPECT_FLOAT_EQ(op->progress, 1.0f);
    EXPECT_EQ(loaded, std::vector<std::string>{"House"});
    EXPECT_EQ(scenes.GetActiveScene()->name(), "Menu");  // additive: the active scene stays
    EXPECT_TRUE(scenes.SetActiveScene(scenes.GetSceneByName("House")));
    EXPECT_EQ(scenes.GetActiveScene()->name(), "House");
    EXPECT_NE(GameObject::Find("menu0"), nullptr);
}

TEST(SceneManagerTest, ObjectsOfALoadingSceneWakeOnlyWhenItIsLoaded) {
    Engine engine;
    engine.Scenes().RegisterScene("House", StepsOf(2, "h"));
    auto op = engine.Scenes().LoadSceneAsync("House", true);
    // Runs one of the two build steps. The scene can already be found by name, half built.
    engine.Step(0.1f);
    Scene* house = engine.Scenes().GetSceneByName("House");
    ASSERT_EQ(house->Objects().size(), 1u);
    EXPECT_FALSE(house->Objects()[0]->GetComponent<Marker>()->awake);
    // The type search has to pass over the sleeping object, even though the scene already lists
    // it.
    EXPECT_EQ(engine.FindObjectOfType<Marker>(), nullptr);
    // The second build step and then the finishing frame, three frames in all for two steps.
    engine.Step(0.1f);
    engine.Step(0.1f);
    ASSERT_TRUE(op->isDone);
    for (GameObject* o : house->Objects()) EXPECT_TRUE(o->GetComponent<Marker>()->awake);
}

TEST(SceneManagerTest, SingleLoadUnloadsOthersButKeepsPersistentObjects) {
    Engine engine;
    auto& scenes = engine.Scenes();
    scenes.RegisterScene("A", StepsOf(1, "a"));
    scenes.RegisterScene("B", StepsOf(1, "b"));
    scenes.LoadScene("A");
    GameObject* keeper = GameObject::Create("keeper");
    GameObject* child = GameObject::Create("keeper-child");
    child->transform().SetParent(&keeper->transform());
    Object::DontDestroyOnLoad(child);  // the root moves, with its subtree
    // A Ref, not a raw pointer, because a0 is destroyed by the next load and the Ref can then be
    // tested.
    Ref<GameObject> a0(GameObject::Find("a0"));
    scenes.LoadScene("B");
    EXPECT_FALSE(a0);
    EXPECT_EQ(GameObject::Find("keeper"), keeper);
    EXPECT_EQ(child->scene(), &scenes.PersistentScene());
    EXPECT_EQ(scenes.GetActiveScene()->name(), "B");
}

TEST(SceneManagerTest, UnknownSceneIsAClearError) {
    Engine engine;
    EXPECT_THROW(engine.Scenes().LoadSceneAsync("Nowhere", true), std::invalid_argument);
}

}  // namespace

namespace {

TEST(SceneManagerTest, ObjectsMadeWhileASceneUnloadsAreHandledProperly) {
    Engine engine;
    // Creates an object in the middle of its own scene's unload, when the old scene is going away.
    struct Spawner : Component {
        void OnDestroy() override { GameObject::Create("spawned-on-destroy")->AddComponent<Marker>(); }
    };
    engine.Scenes().RegisterScene("A", [](SceneBuildSteps& steps) {
        steps.Add([](Scene&) { GameObject::Create("spawner")->AddComponent<Spawner>(); });
    });
    engine.Scenes().RegisterScene("B", StepsOf(1, "b"));
    engine.Scenes().LoadScene("A");
    engine.Scenes().LoadScene("B");
    // What the dying spawner made lives on in the new scene, known to the frame loop.
    GameObject* spawned = GameObject::Find("spawned-on-destroy");
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->scene()->name(), "B");
    engine.Step(0.1f);
    // Called explicitly rather than left to the destructor, so the engine can still be asked for
    // its count.
    engine.Shutdown();  // and the last unload leaves nothing behind for the frame loop
    EXPECT_EQ(engine.ComponentCount(), 0u);
}

}  // namespace

namespace {

TEST(SceneManagerTest, AChildMovedUnderAnotherScenesObjectJoinsThatScene) {
    Engine engine;
    engine.Scenes().RegisterScene("Menu", StepsOf(1, "menu"));
    engine.Scenes().RegisterScene("House", StepsOf(1, "house"));
    engine.Scenes().LoadScene("Menu");
    engine.Scenes().LoadScene("House", true);
    GameObject* entry = GameObject::Find("menu0");
    GameObject* content = GameObject::Find("house0");
    entry->transform().SetParent(&content->transform());
    EXPECT_EQ(entry->scene(), content->scene());
    // The object's scene pointer and the scene's object list are separate views, so the old list
    // is checked too.
    auto inMenu = engine.Scenes().GetSceneByName("Menu")->Objects();
    EXPECT_EQ(std::find(inMenu.begin(), inMenu.end(), entry), inMenu.end());
}

}  // namespace
