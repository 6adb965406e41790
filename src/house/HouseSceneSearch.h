#pragma once

#include "engine/Engine.h"

#include <string>

namespace lumi::engine {
class GameObject;
}  // namespace lumi::engine

namespace lumi {

// Finds a scene object by name in the scene of a given object, whether active or not (the
// action bar's buttons are hidden while it is closed), then in every loaded scene.
class HouseSceneSearch {
public:
    static engine::GameObject* Find(const engine::GameObject& near, const std::string& name);

    // The live T (a Singleton type) if there is one, never making it: asking whether Lumi
    // speaks is no reason to create a speaker, and none is looked up after it went at quit.
    template <typename T>
    static T* Existing() {
        return T::applicationIsQuitting() ? nullptr : engine::Engine::Current().FindObjectOfType<T>();
    }
};

}  // namespace lumi
