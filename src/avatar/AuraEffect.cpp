/*
 * Builds an aura from two components added to its own object, a mesh glow and a particle emitter,
 * and recolours both together. ApplyColor remembers its colour even before Awake has made the
 * parts, and Awake ends by applying that remembered colour to them. The light is only looked up
 * here, so its colour is left to the caller.
 */
#include "avatar/AuraEffect.h"

#include "avatar/AuraLight.h"
#include "engine/GameObject.h"
#include "engine/MeshGlow.h"
#include "engine/ParticleEmitter.h"

namespace lumi {

void AuraEffect::Awake() {
    glow_ = gameObject()->AddComponent<engine::MeshGlow>();
    glow_->strength = 0.6f;  // two effects share her body
    auto* motes = gameObject()->AddComponent<engine::ParticleEmitter>();
    // Motes rising slowly from all over her body, fading as they go.
    motes->rate = 8.0f;
    motes->lifetime = 1.8f;
    motes->speed = 0.22f;
    motes->spread = 0.25f;
    motes->emitCenter = {0.0f, 0.85f, 0.0f};
    motes->emitBox = {0.22f, 0.7f, 0.14f};
    motes->startSize = 0.045f;
    motes->endSize = 0.015f;
    motes->windInfluence = 0.6f;
    // At 8 motes a second living 1.8 s, about 14 are alive at once, well below this cap.
    motes->maxParticles = 80;
    particles_ = motes;
    ApplyColor(appliedColor_);
}

void AuraEffect::ApplyColor(const glm::vec4& newColor) {
    appliedColor_ = newColor;
    if (auto* glow = glow_.Get()) glow->color = newColor;
    if (auto* motes = particles_.Get()) {
        motes->startColor = glm::vec4(glm::vec3(newColor), 0.9f);
        motes->endColor = glm::vec4(glm::vec3(newColor), 0.0f);
    }
}

AuraLight* AuraEffect::Light() const {
    for (engine::Transform* child : transform().children())
        if (auto* light = child->gameObject()->GetComponentInChildren<AuraLight>(true)) return light;
    return nullptr;
}

}  // namespace lumi
