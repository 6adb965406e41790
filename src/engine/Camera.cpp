/*
 * Builds view and projection matrices from the object's transform and the public fields, which are
 * checked at each use because they can be set to anything. Objects look along +Z while glm's view
 * space looks along -Z; glm::lookAt bridges the two.
 */
#include "engine/Camera.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace lumi::engine {

void Camera::LookAt(const glm::vec3& target, const glm::vec3& up) {
    const glm::vec3 toTarget = target - transform().position();
    const float distance = glm::length(toTarget);
    if (!std::isfinite(distance) || distance < 1e-6f) return;
    const glm::vec3 forward = toTarget / distance;
    // With up +Y and forward +Z this gives +X, so an unturned camera gets the identity rotation.
    glm::vec3 right = glm::cross(up, forward);
    if (glm::length(right) < 1e-6f) right = glm::cross(glm::vec3(0.0f, 0.0f, 1.0f), forward);  // looking along up
    // Reached when up and forward both lie along Z; X is square to both.
    if (glm::length(right) < 1e-6f) right = glm::vec3(1.0f, 0.0f, 0.0f);
    right = glm::normalize(right);
    const glm::vec3 trueUp = glm::cross(forward, right);
    transform().SetRotation(glm::quat_cast(glm::mat3(right, trueUp, forward)));
}

glm::mat4 Camera::ViewMatrix() const {
    const glm::vec3 eye = transform().position();
    const glm::quat turn = transform().rotation();
    return glm::lookAt(eye, eye + turn * glm::vec3(0.0f, 0.0f, 1.0f), turn * glm::vec3(0.0f, 1.0f, 0.0f));
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    const float fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, 1.0f, 179.0f) : 60.0f;
    const float nearPlane = std::isfinite(nearClipPlane) && nearClipPlane > 0.0f ? nearClipPlane : 0.01f;
    // The far plane must lie beyond the near one: near 5 with far 2 gives 6.
    const float farPlane = std::isfinite(farClipPlane) && farClipPlane > nearPlane ? farClipPlane : nearPlane + 1.0f;
    const float ratio = std::isfinite(aspect) && aspect > 0.0f ? aspect : 1.0f;
    return glm::perspective(glm::radians(fov), ratio, nearPlane, farPlane);
}

Camera* Camera::Main() {
    Camera* first = nullptr;
    for (Camera* camera : Engine::Current().FindObjectsOfType<Camera>()) {
        if (camera->targetTexture) continue;
        if (camera->gameObject()->tag == "MainCamera") return camera;
        // Only remembered, since a tagged camera may still come later in the list.
        if (!first) first = camera;
    }
    return first;
}

}  // namespace lumi::engine
