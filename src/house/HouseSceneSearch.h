#pragma once

#include <string>

namespace lumi::engine {
class GameObject;
}

namespace lumi {

// Finds a scene object by name in the scene of a given object, whether active or not (the
// action bar's buttons are hidden while it is closed), then in every loaded scene.
class HouseSceneSearch {
public:
    static engine::GameObject* Find(const engine::GameObject& near, const std::string& name);
};

}  // namespace lumi
