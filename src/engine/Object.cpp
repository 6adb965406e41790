/*
 * Ties an object's lifetime to its shared life record and hands destruction and scene moves to the
 * engine.
 */
#include "engine/Object.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace lumi::engine {

Object::Object() : life_(std::make_shared<ObjectLife>()) {}

// Handles may outlive the object through their shared record.
Object::~Object() { life_->alive = false; }

void Object::Destroy(Object* object) {
    if (!object || !object->IsAlive()) return;
    Engine::Current().QueueDestroy(object);
}

void Object::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    Engine::Current().Scenes().MoveToPersistentScene(object->transform().Root()->gameObject());
}

}  // namespace lumi::engine
