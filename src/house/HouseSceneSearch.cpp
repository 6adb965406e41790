/*
 * Looks a name up by exact match among live objects and returns the first hit, trying the given
 * object's own scene before the loaded ones; null means that no live object has the name.
 */
#include "house/HouseSceneSearch.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace lumi {

engine::GameObject* HouseSceneSearch::Find(const engine::GameObject& near, const std::string& name) {
    if (engine::Scene* scene = near.scene())
        for (engine::GameObject* object : scene->Objects())
            if (object->name == name && object->IsAlive()) return object;
    for (engine::Scene* scene : engine::Engine::Current().Scenes().LoadedScenes())
        for (engine::GameObject* object : scene->Objects())
            if (object->name == name && object->IsAlive()) return object;
    return nullptr;
}

}  // namespace lumi
