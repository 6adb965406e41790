#pragma once

#include "engine/Component.h"
#include "engine/MeshGlow.h"
#include "engine/ParticleEmitter.h"
#include "engine/Ref.h"

#include <glm/vec4.hpp>

namespace lumi {

class AuraLight;

// A coloured aura drawn over the avatar's mesh (the meshes under this object's parent): a glow
// hugging her body and motes of light rising around her, both in the colour last applied, and
// a light among its child objects. Black, as at start, shows nothing.
class AuraEffect : public engine::Component {
public:
    glm::vec4 color{0.0f, 0.0f, 0.0f, 1.0f};

    // Gives the colour to the effect's materials and particles.
    void ApplyColor(const glm::vec4& newColor);
    const glm::vec4& appliedColor() const { return appliedColor_; }
    // The first light among the child objects; null when there is none.
    AuraLight* Light() const;

    engine::MeshGlow* Glow() const { return glow_.Get(); }
    engine::ParticleEmitter* Particles() const { return particles_.Get(); }

protected:
    void Awake() override;

private:
    glm::vec4 appliedColor_{0.0f, 0.0f, 0.0f, 1.0f};
    engine::Ref<engine::MeshGlow> glow_;
    engine::Ref<engine::ParticleEmitter> particles_;
};

}  // namespace lumi
