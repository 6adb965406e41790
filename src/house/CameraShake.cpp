/*
 * Shakes an object by easing its local position towards random points around a rest position,
 * until the duration runs out.
 */
#include "house/CameraShake.h"

#include "engine/Engine.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace lumi {

void CameraShake::Awake() {
    if (!camTransform) camTransform = gameObject();
}

void CameraShake::OnEnable() {
    // The rest position and the full duration are captured here, so later changes to them are not
    // what the shake returns to.
    if (engine::GameObject* shaken = camTransform.Get()) originalPos = shaken->transform().localPosition;
    originalShakeDuration = shakeDuration;
}

void CameraShake::Update() {
    engine::GameObject* shaken = camTransform.Get();
    if (!shaketrue || !shaken) return;
    const float dt = engine::Engine::Current().Time().deltaTime;
    auto& local = shaken->transform().localPosition;
    if (shakeDuration > 0.0f) {
        // A point inside the unit sphere, by rejection.
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        glm::vec3 p;
        do p = {unit(random_), unit(random_), unit(random_)};
        while (glm::dot(p, p) > 1.0f);
        // Covers part of the way each frame: a dt of 0.1 gives 30 percent, and the clamp prevents
        // overshoot on long frames.
        local += (originalPos + p * shakeAmount - local) * std::clamp(dt * 3.0f, 0.0f, 1.0f);
        shakeDuration -= dt * decreaseFactor;
    } else {
        // Refills the duration so that the next shakecamera call has time to run.
        shakeDuration = originalShakeDuration;
        local = originalPos;
        shaketrue = false;
    }
}

}  // namespace lumi
