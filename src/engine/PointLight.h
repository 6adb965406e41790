#pragma once

#include "engine/Component.h"

#include <glm/vec4.hpp>

namespace lumi::engine {

// A light shining from its object's position, fading to nothing `range` metres away. The
// renderer lights the scene with the brightest enabled one besides its key and ambient light.
class PointLight : public Component {
public:
    glm::vec4 color{1.0f};
    float intensity = 1.0f;
    float range = 6.0f;
};

}  // namespace lumi::engine
