#pragma once

#include "engine/Event.h"
#include "engine/Scene.h"
#include "engine/SceneBuildSteps.h"
#include "engine/SceneLoadOperation.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumi::engine {

class GameObject;

// Scenes registered by name as builders; loads them at once or in the background, keeps
// the active scene and the scene of persistent objects (which never unloads).
class SceneManager {
public:
    static constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";

    SceneManager();
    ~SceneManager();

    void RegisterScene(const std::string& name, SceneBuilder builder);
    bool IsRegistered(const std::string& name) const;

    // Builds every step now. Non-additive: other scenes (not the persistent one) unload.
    // Throws std::invalid_argument for an unregistered name.
    Scene& LoadScene(const std::string& name, bool additive = false);
    // One build step per frame; the returned operation reports progress.
    std::shared_ptr<SceneLoadOperation> LoadSceneAsync(const std::string& name, bool additive);

    Scene* GetActiveScene() const { return active_; }
    bool SetActiveScene(Scene* scene);
    Scene* GetSceneByName(const std::string& name) const;
    Scene& PersistentScene() { return *persistent_; }
    // Scenes loaded or being loaded, the persistent one first.
    std::vector<Scene*> LoadedScenes() const;
    // The scene that new objects go into: the one being built, else the active one.
    Scene& SceneForNewObjects();

    Event<Scene&> sceneLoaded;

    void MoveToPersistentScene(GameObject* root);
    // Moves an object and everything under it into `to` (a child lives in its parent's scene).
    void MoveToScene(GameObject* root, Scene& to);

    // Engine frame step: advance background loads.
    void AdvanceLoads();
    // Destroys every scene's objects (at shutdown).
    void UnloadAll();

private:
    struct PendingLoad {
        std::shared_ptr<SceneLoadOperation> operation;
        SceneBuildSteps steps;
        std::size_t nextStep = 0;
        Scene* scene = nullptr;
    };

    Scene& CreateScene(const std::string& name);
    void RunStep(PendingLoad& load);
    void Integrate(PendingLoad& load);
    void Unload(Scene* scene);

    std::map<std::string, SceneBuilder> builders_;
    std::unique_ptr<Scene> persistent_;
    std::vector<std::unique_ptr<Scene>> scenes_;
    std::vector<PendingLoad> pending_;
    Scene* active_ = nullptr;
    Scene* building_ = nullptr;
};

}  // namespace lumi::engine
