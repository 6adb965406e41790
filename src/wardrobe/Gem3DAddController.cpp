/*
 * Credits the gems in Start, then lifts and turns the award each frame until its time is up and
 * destroys the object.
 */
#include "wardrobe/Gem3DAddController.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Text.h"
#include "wardrobe/StorePurchases.h"

#include <glm/gtc/quaternion.hpp>

namespace lumi {

void Gem3DAddController::Start() {
    text_ = "+ " + std::to_string(GemCount) + " Gems";
    if (auto* label = gameObject()->GetComponent<engine::Text>()) label->text = text_;
    Pay();
}

void Gem3DAddController::Pay() {
    if (paid_) return;
    // Set before the award, so a call that came back here during AwardGems would pay nothing more.
    paid_ = true;
    StorePurchases::Current().AwardGems(GemCount);
}

void Gem3DAddController::Update() {
    if (ended_) return;
    const float dt = engine::Engine::Current().Time().deltaTime;
    elapsed_ += dt;
    // At the default 0.6 over 1.5 s, a frame of 0.1 s adds 0.04.
    transform().localPosition.y += riseHeight * dt / riseSeconds;
    if (auto* camera = engine::Camera::Main()) {
        const glm::vec3 away = transform().position() - camera->transform().position();
        // At the camera's own position there is no direction to normalise, so the old rotation
        // stays.
        if (glm::dot(away, away) > 1e-8f)
            transform().localRotation = glm::quatLookAt(glm::normalize(-away), glm::vec3(0.0f, 1.0f, 0.0f));
    }
    if (elapsed_ >= riseSeconds) AnimationEnd();
}

void Gem3DAddController::AnimationEnd() {
    if (ended_) return;
    ended_ = true;
    // Covers an ending called before Start; otherwise `paid_` makes this a no-op.
    Pay();
    engine::Object::Destroy(gameObject());
}

}  // namespace lumi
