/*
 * Creates scene objects and keeps their active state in step with the hierarchy. A new object is
 * handed to a scene, which owns it; components are owned by the object and registered with the
 * engine. Changes of active flag or parent both end in RefreshActivation, which works from the
 * parent down and wakes or disables components where the result changed. Until the scene is loaded
 * just the flags are kept, and the life-cycle calls wait.
 */
#include "engine/GameObject.h"

#include "engine/Engine.h"
#include "engine/Scene.h"

namespace lumi::engine {

GameObject::GameObject(std::string objectName) : name(std::move(objectName)) {}

GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name) {
    auto object = std::unique_ptr<GameObject>(new GameObject(std::move(name)));
    GameObject* raw = object.get();
    Engine::Current().Scenes().SceneForNewObjects().Adopt(std::move(object));
    // The scene owns the object by now; the caller gets a plain pointer.
    return raw;
}

// Gives the first match in scene and object order, or null if there is none.
GameObject* GameObject::Find(const std::string& name) {
    for (Scene* scene : Engine::Current().Scenes().LoadedScenes()) {
        if (!scene->isLoaded()) continue;
        for (GameObject* object : scene->Objects())
            if (object->IsAlive() && object->activeInHierarchy() && object->name == name) return object;
    }
    return nullptr;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    // Set before Awake can run, since Awake may ask for its object and the frame loop reads
    // active_.
    raw->active_ = activeInHierarchy_;
    components_.push_back(std::move(component));
    Engine::Current().Register(raw);
    // In a scene still being built, components wake with the scene.
    if (activeInHierarchy_ && scene_ && scene_->isLoaded()) {
        raw->DoAwake();
        // Awake may have switched the object off, and OnEnable is then not due.
        if (raw->IsAlive() && raw->gameObject_->activeInHierarchy_) raw->DoEnable();
    }
}

void GameObject::WakeComponents() {
    // Index loop: Awake may add components to this object.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // Holds the component's own address, as adding one can move the vector's storage.
        Component* c = components_[i].get();
        if (!c->IsAlive()) continue;
        c->DoAwake();
        // Awake switched the object off; the components left wait for the next activation.
        if (!activeInHierarchy_) return;
        c->DoEnable();
    }
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    // Under an inactive parent, switching on changes activeSelf_ but wakes nothing.
    RefreshActivation();
}

void GameObject::OnParentChanged() {
    // A child lives in its parent's scene, so unloading either keeps the hierarchy whole.
    if (Transform* parent = transform_.parent())
        if (Scene* parentScene = parent->gameObject()->scene(); parentScene && parentScene != scene_)
            Engine::Current().Scenes().MoveToScene(this, *parentScene);
    // Needed even within one scene, as the new parent may differ in active state.
    RefreshActivation();
}

void GameObject::RefreshActivation() {
    Transform* parent = transform_.parent();
    // Reads the parent's stored result, so a parent must be refreshed before its children.
    bool now = activeSelf_ && (!parent || parent->gameObject()->activeInHierarchy_);
    bool changed = now != activeInHierarchy_;
    activeInHierarchy_ = now;
    // Written before the callbacks and also in a scene still loading, because the engine's Update
    // check reads this copy.
    for (auto& c : components_) c->active_ = now;
    if (changed && scene_ && scene_->isLoaded()) {
        if (now) {
            WakeComponents();
        } else {
            for (std::size_t i = 0; i < components_.size(); ++i) {
                Component* c = components_[i].get();
                c->DoDisable();
                // A deactivated object's routines end, as a destroyed one's do.
                c->StopAllRoutines();
            }
        }
    }
    // Copied because callbacks further down may change the child list during the walk.
    std::vector<Transform*> children = transform_.children();
    for (Transform* child : children) child->gameObject()->RefreshActivation();
}

}  // namespace lumi::engine
