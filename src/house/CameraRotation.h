#pragma once

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace lumi {

// Turns a camera around Lumi: held buttons orbit it left or right, a swipe turns it by its
// deltas; each frame it also swings towards facing her level.
class CameraRotation : public engine::Component {
public:
    engine::Ref<engine::GameObject> target;
    engine::Ref<engine::Camera> TargetCamera;
    float CameraRotationSpeed = 20.0f;  // degrees per second
    bool isRotatingLeft = false, isRotatingRight = false;

    void RotateLeft() { isRotatingLeft = true; }
    void RotateLeftEnd() { isRotatingLeft = false; }
    void RotateRight();
    void RotateRightEnd() { isRotatingRight = false; }
    // Orbits the camera about her position: deltaX degrees about the world's up, then deltaY
    // about the world's right.
    void SwipeCamera(float deltaX, float deltaY);

protected:
    void Update() override;

private:
    void Orbit(float degrees, const glm::vec3& axis);
};

}  // namespace lumi
