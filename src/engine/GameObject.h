#pragma once

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Transform.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace lumi::engine {

class Scene;

// A scene object: name, active flag, tag, layer, a transform and its components. Owned by
// its scene; reach it through Ref<GameObject> across frames.
class GameObject : public Object {
public:
    // Creates an object in the scene under construction, else the active scene.
    static GameObject* Create(std::string name);
    // Finds an active object by name in the loaded scenes.
    static GameObject* Find(const std::string& name);

    ~GameObject() override;

    std::string name;
    std::string tag = "Untagged";
    int layer = 0;

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = component.get();
        Attach(std::move(component));
        return raw;
    }

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) return t;
        return nullptr;
    }

    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->IsAlive()) found.push_back(t);
        return found;
    }

    // This object first, then its children depth first.
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy()) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (Transform* child : transform_.children())
            if (T* t = child->gameObject()->template GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }

    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject()->template GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

private:
    friend class Scene;
    friend class SceneManager;
    friend class Engine;
    friend class Transform;
    explicit GameObject(std::string objectName);

    void Attach(std::unique_ptr<Component> component);
    // Recomputes active-in-hierarchy for this subtree and runs Awake/OnEnable or OnDisable
    // where it changed.
    void RefreshActivation();
    // Awake and OnEnable for this object's components that have not had them (scene load).
    void WakeComponents();
    void OnParentChanged();

    Transform transform_{this};
    std::vector<std::unique_ptr<Component>> components_;
    Scene* scene_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
};

}  // namespace lumi::engine
