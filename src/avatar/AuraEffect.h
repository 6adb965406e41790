#pragma once

#include "engine/Component.h"

#include <glm/vec4.hpp>

namespace lumi {

class AuraLight;

// A coloured aura drawn over the avatar's mesh: a colour property, the colour its materials
// and particles were last given, and a light among its child objects.
class AuraEffect : public engine::Component {
public:
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};

    // Gives the colour to the effect's materials and particles.
    void ApplyColor(const glm::vec4& newColor) { appliedColor_ = newColor; }
    const glm::vec4& appliedColor() const { return appliedColor_; }
    // The first light among the child objects; null when there is none.
    AuraLight* Light() const;

private:
    glm::vec4 appliedColor_{0.0f, 0.0f, 0.0f, 1.0f};
};

}  // namespace lumi
