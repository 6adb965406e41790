#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

#include <glm/vec3.hpp>

#include <random>

namespace lumi {

// Shakes a camera (its own object unless told otherwise) for a time, then puts it back.
class CameraShake : public engine::Component {
public:
    engine::Ref<engine::GameObject> camTransform;
    float shakeDuration = 0.0f;
    float shakeAmount = 0.7f;
    float decreaseFactor = 1.0f;
    bool shaketrue = false;
    glm::vec3 originalPos{0.0f};
    float originalShakeDuration = 0.0f;

    void shakecamera() { shaketrue = true; }

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace lumi
