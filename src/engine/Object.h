#pragma once

#include <memory>
#include <string>

namespace lumi::engine {

class GameObject;

// Shared between an object and every handle to it, so handles can tell when it is gone.
struct ObjectLife {
    bool alive = true;
};

// Base of scene objects and components: a name, a life shared with handles, deferred destroy.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Destroyed at the end of the current frame; handles read as none from then on.
    static void Destroy(Object* object);
    // Moves the object's root into the scene that never unloads.
    static void DontDestroyOnLoad(GameObject* object);

    bool IsAlive() const { return !dead_ && !destroyPending_; }
    bool IsDead() const { return dead_; }
    bool IsDestroyPending() const { return destroyPending_; }
    const std::shared_ptr<ObjectLife>& Life() const { return life_; }

protected:
    friend class Engine;
    friend class GameObject;
    void MarkDestroyPending() { destroyPending_ = true; }
    void MarkDead() {
        dead_ = true;
        life_->alive = false;
    }

private:
    std::shared_ptr<ObjectLife> life_;
    bool destroyPending_ = false;
    bool dead_ = false;
};

}  // namespace lumi::engine
