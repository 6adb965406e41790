#pragma once

#include "engine/Component.h"

#include <glm/vec4.hpp>

namespace lumi {

// The ring under a camera view: lit while the camera is there. Until the engine draws particle
// systems the ring is its marker mesh, drawn while lit; the colours are the particles' own.
class RoomParticleController : public engine::Component {
public:
    glm::vec4 defaultColor{1.0f, 0.9f, 0.6f, 0.4f}, selectedColor{1.0f, 0.85f, 0.3f, 1.0f};
    glm::vec4 defaultColorRing{1.0f, 0.9f, 0.6f, 0.3f}, selectedColorRing{1.0f, 0.8f, 0.2f, 1.0f};

    void Toggle(bool isSelected);
    bool selected() const { return selected_; }
    const glm::vec4& mainColor() const { return selected_ ? selectedColor : defaultColor; }
    const glm::vec4& ringColor() const { return selected_ ? selectedColorRing : defaultColorRing; }

private:
    bool selected_ = false;
};

}  // namespace lumi
