#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lumi::engine {

class GameObject;

// A loaded scene: owns its objects in creation order.
class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    // True once every build step ran and its objects woke up.
    bool isLoaded() const { return loaded_; }
    std::vector<GameObject*> RootObjects() const;
    std::vector<GameObject*> Objects() const;

private:
    friend class SceneManager;
    friend class GameObject;
    friend class Engine;

    void Adopt(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> Release(GameObject* object);

    std::string name_;
    bool loaded_ = false;
    std::vector<std::unique_ptr<GameObject>> objects_;
};

}  // namespace lumi::engine
