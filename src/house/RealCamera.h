#pragma once

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/RaycastHit.h"
#include "engine/Ref.h"
#include "house/ApplicationManagerRef.h"
#include "house/TouchGestures.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace lumi {

class LookController;

// The house camera: orbits Lumi (or the view it was moved to) at a distance and height the
// user drags, zooms by pinching, slides in front of walls that would hide her, turns her gaze,
// and routes taps on the house to the floor (she walks there), the toys and the view markers.
class RealCamera : public engine::Component {
public:
    static RealCamera* Instance();

    float DistanceAway = 0.0f;
    float minDistance = 1.0f, maxDistance = 2.0f;
    float DistanceUp = -2.0f;
    float MinDistnaceUp = -4.0f, MaxDistnaceUp = 4.0f;
    float smooth = 4.0f;
    float rotateAround = 70.0f;
    float CameraZoom = 60.0f;
    float CameraMaxZoom = 100.0f, CameraMinZoom = 10.0f;
    engine::Ref<engine::GameObject> target;        // Lumi
    engine::Ref<engine::GameObject> orbitTarget;   // a view's centre; none: Lumi
    engine::Ref<engine::GameObject> shylyTarget;
    std::uint32_t CamOcclusion = 0;
    std::optional<engine::RaycastHit> hit;  // the last tap's
    float camRotateSpeed = 100.0f;
    float UpdownSpeed = 10.0f;
    // The camera aims this high above the followed point (her feet), so it frames her whole.
    float lookHeight = 0.0f;
    glm::vec3 camPosition{0.0f}, camMask{0.0f};
    engine::Ref<LookController> gazeController;
    float HorizontalAxis = 0.0f, VerticalAxis = 0.0f;
    float prevCameraZoom = 0.0f;
    bool isPickPosition = false;
    glm::vec2 MousePos{0.0f};

    static constexpr float kTapDistance = 100.0f;
    // The release must lie this close (pixels) to the press for a tap.
    static constexpr float kTapSlop = 0.1f;

    // Lumi looks at the object for `duration` seconds; none: she looks around idly.
    void SetLookTarget(engine::GameObject* targetObject, float duration);

    // What a tap at this screen point does, done: the routed hit, none when nothing is hit.
    std::optional<engine::RaycastHit> TapAction(glm::vec2 screenPoint);
    // The ray from the camera through a virtual-screen point.
    std::pair<glm::vec3, glm::vec3> ScreenRay(glm::vec2 screenPoint) const;
    // Where a world point shows on the virtual screen; none behind the camera.
    std::optional<glm::vec2> ToScreen(const glm::vec3& world) const;
    // The drag and pinch handlers, as the recognizers call them.
    void OnDrag(TouchGestures::State state, glm::vec2 delta);
    void OnPinch(TouchGestures::State state, float multiplier);
    // Moves the camera at once to where it is heading (a view change, a test).
    void Settle();

    engine::Camera* camera() const { return camera_.Get(); }

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    bool Frozen();
    engine::GameObject* Followed() const;
    void Place(float dt);

    engine::Ref<engine::Camera> camera_;
    TouchGestures gestures_;
    bool uiPress_ = false;  // the press went down on a UI control: the control has it
    ApplicationManagerRef app_;
    float lookAside_ = 0.0f;  // how far the aim is off her, as a share of half the screen
};

}  // namespace lumi
