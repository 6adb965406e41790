/*
 * Orbits a camera around a target and turns it to face that target on the level. The buttons set
 * flags that Update reads each frame, while a swipe calls Orbit directly. Update corrects the
 * facing first and then applies the held turns. Nothing moves unless both the camera and the
 * target are there.
 */
#include "house/CameraRotation.h"

#include "engine/Engine.h"
#include "engine/Log.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace lumi {

void CameraRotation::RotateRight() {
    engine::Log::Message("Rotation Right!!!!");
    isRotatingRight = true;
}

void CameraRotation::Orbit(float degrees, const glm::vec3& axis) {
    engine::Camera* camera = TargetCamera.Get();
    engine::GameObject* around = target.Get();
    if (!camera || !around) return;
    auto& t = camera->transform();
    const glm::quat turn = glm::angleAxis(glm::radians(degrees), axis);
    const glm::vec3 pivot = around->transform().position();
    // Position and rotation get the same turn, which keeps the distance to the pivot and its place
    // in the view.
    t.SetPosition(pivot + turn * (t.position() - pivot));
    t.SetRotation(turn * t.rotation());
}

void CameraRotation::SwipeCamera(float deltaX, float deltaY) {
    Orbit(deltaX, {0.0f, 1.0f, 0.0f});
    Orbit(deltaY, {1.0f, 0.0f, 0.0f});
}

void CameraRotation::Update() {
    engine::Camera* camera = TargetCamera.Get();
    engine::GameObject* around = target.Get();
    if (!camera || !around) return;
    auto& engine = engine::Engine::Current();
    auto& t = camera->transform();
    glm::vec3 level = around->transform().position() - t.position();
    level.y = 0.0f;
    // With the camera straight above or below the target no level direction is left to normalize.
    if (glm::length(level) > 1e-4f) {
        // At most the app's running seconds x 6 degrees this frame (as the turn was made).
        const glm::quat want = glm::quatLookAt(-glm::normalize(level), glm::vec3(0.0f, 1.0f, 0.0f));
        // After 10 seconds the limit is 60 degrees, so an angle of 90 is slerped by 60/90; from 30
        // seconds on the limit is 180.
        const float limit = glm::radians(static_cast<float>(engine.Time().realtimeSinceStartup) * 6.0f);
        const glm::quat from = t.rotation();
        const float angle = glm::angle(glm::normalize(glm::inverse(from) * want));
        t.SetRotation(angle <= limit || angle < 1e-5f ? want : glm::slerp(from, want, limit / angle));
    }
    const float step = CameraRotationSpeed * engine.Time().deltaTime;
    // With both flags set the two turns are opposite and cancel out.
    if (isRotatingLeft) Orbit(step, {0.0f, 1.0f, 0.0f});
    if (isRotatingRight) Orbit(step, {0.0f, -1.0f, 0.0f});
}

}  // namespace lumi
