#pragma once

#include "engine/Component.h"

#include <functional>
#include <string>

namespace lumi {

// Base of the word-puzzle screen controllers: makes sure the persistent holder exists and
// loads the puzzle position on the first frame.
class BaseController : public engine::Component {
public:
    // Builds the persistent holder object (a DonotDestroyOnLoad); set in the scene.
    std::function<engine::GameObject*()> donotDestroyOnLoad;
    std::string sceneName;
    int music = 0;
    int numofEnterScene = 0;

    void OnApplicationPause(bool paused) override;

protected:
    void Awake() override;
    void Start() override;
};

}  // namespace lumi
