/*
 * Builds scenes from registered steps, swaps them in and decides which scene owns new objects.
 * LoadSceneAsync creates the scene and queues its steps; AdvanceLoads runs one step per call
 * through RunStep and, when none are left, calls Integrate, which unloads the other scenes unless
 * the load is additive, wakes the new objects and raises sceneLoaded. LoadScene does all of this
 * in one call. SceneForNewObjects chooses by building_ first, then active_.
 */
#include "engine/SceneManager.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

#include <algorithm>
#include <stdexcept>

namespace lumi::engine {

SceneManager::SceneManager() : persistent_(std::make_unique<Scene>(kPersistentSceneName)) {
    // No steps build this scene, so it counts as loaded from the start. It is kept outside
    // scenes_, which is why a load that replaces the others leaves it alone.
    persistent_->loaded_ = true;
}

SceneManager::~SceneManager() = default;

void SceneManager::RegisterScene(const std::string& name, SceneBuilder builder) {
    builders_[name] = std::move(builder);
}

bool SceneManager::IsRegistered(const std::string& name) const { return builders_.count(name) > 0; }

Scene& SceneManager::CreateScene(const std::string& name) {
    scenes_.push_back(std::make_unique<Scene>(name));
    return *scenes_.back();
}

Scene& SceneManager::LoadScene(const std::string& name, bool additive) {
    auto operation = LoadSceneAsync(name, additive);
    auto it =
        std::find_if(pending_.begin(), pending_.end(), [&](const PendingLoad& p) { return p.operation == operation; });
    // Taking the load out of the queue keeps AdvanceLoads from running it as well; it finishes
    // ahead of loads requested earlier.
    PendingLoad load = std::move(*it);
    pending_.erase(it);
    while (load.nextStep < load.steps.Count()) RunStep(load);
    Integrate(load);
    return *load.scene;
}

std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(const std::string& name, bool additive) {
    auto builder = builders_.find(name);
    if (builder == builders_.end()) throw std::invalid_argument("no scene registered under the name '" + name + "'");
    PendingLoad load;
    load.operation = std::make_shared<SceneLoadOperation>();
    load.operation->sceneName = name;
    load.operation->additive = additive;
    load.scene = &CreateScene(name);
    load.operation->scene = load.scene;
    // The builder runs inside this call; the steps it adds run later.
    builder->second(load.steps);
    auto operation = load.operation;
    pending_.push_back(std::move(load));
    return operation;
}

void SceneManager::RunStep(PendingLoad& load) {
    building_ = load.scene;
    // A step that fails with a std::exception is logged and counted like a finished one, so the
    // load goes on with the next.
    try {
        load.steps.At(load.nextStep)(*load.scene);
    } catch (const std::exception& e) {
        Log::Error("Scene '" + load.scene->name() + "' build step " + std::to_string(load.nextStep) +
                   " failed: " + e.what());
    }
    building_ = nullptr;
    ++load.nextStep;
    // With 4 steps progress is 0.225 after the first and 0.9 after the last.
    auto total = load.steps.Count();
    // The last tenth is the wake-up of the scene's objects.
    load.operation->progress = total == 0 ? 0.9f : 0.9f * static_cast<float>(load.nextStep) / static_cast<float>(total);
}

void SceneManager::Integrate(PendingLoad& load) {
    Scene* scene = load.scene;
    if (!load.operation->additive) {
        // Objects made while the others unload (by an OnDestroy) belong to the new scene.
        active_ = scene;
        for (auto& other : scenes_)
            if (other.get() != scene) Unload(other.get());
        scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [&](const auto& s) { return s.get() != scene; }),
                      scenes_.end());
        // An OnDestroy may have picked another scene through SetActiveScene; that one no longer
        // exists, so the new scene is set again.
        active_ = scene;
    } else if (!active_) {
        active_ = scene;
    }
    // Set before waking, so code run by the wake-up finds the scene loaded and SetActiveScene
    // accepts it.
    scene->loaded_ = true;
    for (GameObject* object : scene->Objects())
        if (object->IsAlive() && object->activeInHierarchy()) object->WakeComponents();
    load.operation->progress = 1.0f;
    // Set before the event, so its listeners see a finished operation.
    load.operation->isDone = true;
    sceneLoaded.Invoke(*scene);
}

void SceneManager::AdvanceLoads() {
    if (pending_.empty()) return;
    // Background loads proceed one at a time, in request order.
    PendingLoad& load = pending_.front();
    // A scene with 3 steps takes four calls once it is at the front: three for the steps, the last
    // to integrate.
    if (load.nextStep < load.steps.Count()) {
        RunStep(load);
        return;
    }
    // Moved out first, because code run by Integrate may request loads and so change pending_.
    PendingLoad done = std::move(load);
    pending_.erase(pending_.begin());
    Integrate(done);
}

bool SceneManager::SetActiveScene(Scene* scene) {
    if (!scene || !scene->isLoaded() || scene == persistent_.get()) return false;
    active_ = scene;
    return true;
}

// With two scenes of one name the earlier one is returned; scenes still being built are found too.
Scene* SceneManager::GetSceneByName(const std::string& name) const {
    for (const auto& s : scenes_)
        if (s->name() == name) return s.get();
    if (name == persistent_->name()) return persistent_.get();
    return nullptr;
}

// loaded_ is not tested, so scenes still being built are listed as well.
std::vector<Scene*> SceneManager::LoadedScenes() const {
    std::vector<Scene*> all{persistent_.get()};
    for (const auto& s : scenes_) all.push_back(s.get());
    return all;
}

Scene& SceneManager::SceneForNewObjects() {
    if (building_) return *building_;
    if (active_) return *active_;
    // Before any scene loads, objects go to a default scene.
    if (scenes_.empty()) {
        Scene& first = CreateScene("Default");
        first.loaded_ = true;
        active_ = &first;
    }
    return *scenes_.front();
}

void SceneManager::MoveToPersistentScene(GameObject* root) { MoveToScene(root, *persistent_); }

void SceneManager::MoveToScene(GameObject* root, Scene& to) {
    if (!root || root->scene() == &to) return;
    // Scenes own objects one by one, so the children have to be moved too. The list grows while it
    // is read, which gathers the tree level by level.
    std::vector<GameObject*> subtree{root};
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (Transform* child : subtree[i]->transform().children()) subtree.push_back(child->gameObject());
    for (GameObject* object : subtree) {
        Scene* from = object->scene();
        if (!from) continue;
        if (auto owned = from->Release(object)) to.Adopt(std::move(owned));
    }
}

// Empties the scene but leaves freeing it to the caller. The cap of 100 passes ends the loop even
// if an OnDestroy keeps making new objects.
void SceneManager::Unload(Scene* scene) {
    // An OnDestroy may add objects to the scene being unloaded; they go too, properly.
    for (int pass = 0; pass < 100 && !scene->Objects().empty(); ++pass)
        for (GameObject* root : scene->RootObjects()) Engine::Current().DestroyNow(root);
    if (active_ == scene) active_ = nullptr;
}

void SceneManager::UnloadAll() {
    // Queued loads point to scenes that are freed below, so they go first.
    pending_.clear();
    // Until every scene is empty: an OnDestroy may make objects in a scene already emptied.
    for (int pass = 0; pass < 100; ++pass) {
        bool empty = true;
        for (Scene* scene : LoadedScenes()) {
            Unload(scene);
            empty = empty && scene->Objects().empty();
        }
        if (empty) break;
    }
    // The persistent scene object stays. Outside a build step, the next SceneForNewObjects makes a
    // new default scene.
    scenes_.clear();
    active_ = nullptr;
}

}  // namespace lumi::engine
