#pragma once

#include "engine/TimelineClip.h"
#include "engine/TimelineTrack.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <optional>
#include <string>
#include <vector>

namespace lumi::engine {

// Animates the bound object: a clip either starts an animator state on the object's Animator
// when it begins, or moves the object's transform through keyframes (local position, rotation
// as Euler degrees, scale), each key holding what it sets; values a key leaves out stay as the
// object had them when the clip began. After the clip the object keeps its last key.
class AnimationTrack : public TimelineTrack {
public:
    struct Key {
        double time = 0.0;  // from the clip's start
        std::optional<glm::vec3> position;
        std::optional<glm::vec3> eulerDegrees;
        std::optional<glm::vec3> scale;
    };
    struct Clip {
        TimelineClip timing;
        std::string state;  // an animator state, or empty
        int layer = 0;
        std::vector<Key> keys;  // in time order
    };

    std::vector<Clip> clips;

    void Evaluate(PlayableDirector& director, double time) override;
    void OnDirectorStop(PlayableDirector& director) override;
    double Duration() const override;

private:
    struct Rest {
        glm::vec3 position{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        glm::vec3 scale{1.0f};
    };
    void Enter(std::size_t index);
    void Apply(std::size_t index, double clipTime);

    std::vector<bool> active_;
    std::vector<Rest> rest_;
};

}  // namespace lumi::engine
