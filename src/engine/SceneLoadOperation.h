#pragma once

#include <string>

namespace lumi::engine {

class Scene;

// Progress of a background scene load: 0 to 1 over the build steps, isDone once the scene's
// objects are awake and the scene-loaded event was raised.
struct SceneLoadOperation {
    std::string sceneName;
    bool additive = false;
    float progress = 0.0f;
    bool isDone = false;
    Scene* scene = nullptr;
};

}  // namespace lumi::engine
