#pragma once

#include "engine/Component.h"

#include <glm/vec4.hpp>

namespace lumi {

// The light that an aura effect keeps among its child objects; the mood sets its colour.
class AuraLight : public engine::Component {
public:
    glm::vec4 color{1.0f};
    float intensity = 1.0f;
};

}  // namespace lumi
