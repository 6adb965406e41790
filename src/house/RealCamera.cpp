/*
 * Turns touches into camera motion in two steps a frame. Update feeds the gestures, whose
 * callbacks set the axes and CameraZoom, turn her gaze or route a tap; LateUpdate then has Place
 * ease the position, aim and field of view towards those values. Settle runs the same Place
 * without the easing. Frozen blocks the gestures but not the following. ScreenRay and ToScreen
 * convert between virtual screen and world through one shared matrix, so they undo each other.
 */
#include "house/RealCamera.h"

#include "avatar/AvatarMovementController.h"
#include "avatar/AvatarSpeechController.h"
#include "core/ApplicationManager.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/PhysicsWorld.h"
#include "engine/Screen.h"
#include "engine/ui/EventSystem.h"
#include "house/GroundTapped.h"
#include "house/LookController.h"
#include "house/ObjectTapped.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>

namespace lumi {

namespace {

// Written by Awake and read by Instance; the camera that awoke last is the current one.
struct CurrentCamera {
    engine::Ref<RealCamera> camera;
};

constexpr float kScreenWidth = 1280.0f, kScreenHeight = 720.0f;

glm::mat4 ViewProjection(const engine::Camera& camera) {
    return camera.ProjectionMatrix(kScreenWidth / kScreenHeight) * camera.ViewMatrix();
}

}  // namespace

RealCamera* RealCamera::Instance() { return engine::Engine::Current().RunState<CurrentCamera>().camera.Get(); }

void RealCamera::Awake() {
    engine::Engine::Current().RunState<CurrentCamera>().camera = this;
    camera_ = gameObject()->GetComponent<engine::Camera>();
    if (!camera_) camera_ = gameObject()->AddComponent<engine::Camera>();
    gestures_.onPress = [this](glm::vec2 point) {
        // Canvas units: the screen's centre at the origin, y up.
        uiPress_ = engine::EventSystem::IsPointerOverUi({point.x - kScreenWidth * 0.5f, kScreenHeight * 0.5f - point.y});
        // uiPress_ is set before this test, so the drag handler knows about the control even when
        // the press came while frozen.
        if (Frozen() || uiPress_) return;
        isPickPosition = true;
        MousePos = point;
    };
    gestures_.onRelease = [this](glm::vec2 point, bool moved) {
        if (!isPickPosition) return;
        isPickPosition = false;
        // Frozen is asked again because a panel may have opened between press and release.
        if (moved || glm::distance(point, MousePos) >= kTapSlop || Frozen()) return;  // a drag
        TapAction(point);
    };
    gestures_.onDrag = [this](TouchGestures::State state, glm::vec2 delta) {
        if (!uiPress_) OnDrag(state, delta);
    };
    gestures_.onPinch = [this](TouchGestures::State state, float multiplier) { OnPinch(state, multiplier); };
}

void RealCamera::Start() {
    if (engine::GameObject* lumi = target.Get()) {
        const glm::vec3 forward = lumi->transform().forward();
        // The 135 degrees put the camera before her face: with forward (0, 0, 1) the angle is 135,
        // Place turns (1, 1, 1) into about (0, 1, -1.41), and subtracting that moves the camera to
        // her +z side.
        rotateAround = glm::degrees(std::atan2(forward.x, forward.z)) + 135.0f;
    }
    HorizontalAxis = VerticalAxis = 0.0f;
    if (ApplicationManager* app = app_.Get()) app->isFrozen = false;
    Settle();
}

bool RealCamera::Frozen() {
    ApplicationManager* app = app_.Get();
    return app && app->isFrozen;
}

// A view's centre wins over Lumi; null when neither is set.
engine::GameObject* RealCamera::Followed() const {
    if (engine::GameObject* view = orbitTarget.Get()) return view;
    return target.Get();
}

void RealCamera::SetLookTarget(engine::GameObject* targetObject, float duration) {
    LookController* gaze = gazeController.Get();
    if (!gaze) return;
    if (targetObject)
        gaze->LookAtPoint(targetObject, duration);
    else
        gaze->LookIdle();
}

void RealCamera::Update() {
    auto& engine = engine::Engine::Current();
    // The main camera only while the house is on show: loading behind the menu, the menu's
    // own camera stays the one drawn.
    ApplicationManager* app = app_.Get();
    // Without a manager or a scene to compare, the house counts as shown.
    const bool shown = !app || !gameObject()->scene() || app->currentSceneName == gameObject()->scene()->name();
    gameObject()->tag = shown ? "MainCamera" : "Untagged";
    gestures_.Frame(engine.GetInput(), static_cast<float>(engine.Time().time));
}

void RealCamera::OnDrag(TouchGestures::State state, glm::vec2 delta) {
    if (Frozen()) return;
    if (state == TouchGestures::State::Executing) {
        // The axes are rates: Place applies them each frame until they are set again, and 40
        // pixels in one frame give 2.
        HorizontalAxis = delta.x / 20.0f;
        VerticalAxis = delta.y / -50.0f;
        return;
    }
    // Both the beginning and the end of a drag come here: turning stops and she looks at the
    // camera.
    HorizontalAxis = VerticalAxis = 0.0f;
    SetLookTarget(gameObject(), 2.0f);
}

void RealCamera::OnPinch(TouchGestures::State state, float multiplier) {
    if (Frozen()) return;
    HorizontalAxis = engine::Engine::Current().GetInput().GetAxis("Horizontal");
    if (state != TouchGestures::State::Executing) return;
    float change = 0.0f;
    if (multiplier > 1.0f)
        change = multiplier * 20.0f;
    else if (multiplier < 1.0f)
        change = -20.0f / multiplier;
    // CameraZoom is a field of view in degrees. A ratio of 1.1 gives a change of 22 and adds 2.2;
    // 0.9 gives about -22.2 and takes 2.2 off.
    CameraZoom = std::clamp(CameraZoom + change / 10.0f, CameraMinZoom, CameraMaxZoom);
    // The bubble is updated only when the zoom crosses 50, not on each pinch step. Stopping at
    // exactly 50 does not count yet; the step that leaves it does.
    if ((CameraZoom > 50.0f && prevCameraZoom <= 50.0f) || (prevCameraZoom >= 50.0f && CameraZoom < 50.0f))
        if (auto* speech = AvatarSpeechController::Instance()) speech->UpdateUIBubble();
    // Below 28 she looks at shylyTarget, from 28 up to 32 at the camera; wider zooms leave her
    // gaze alone.
    if (CameraZoom < 28.0f)
        SetLookTarget(shylyTarget.Get(), 2.0f);
    else if (CameraZoom < 32.0f)
        SetLookTarget(gameObject(), 2.0f);
    prevCameraZoom = CameraZoom;
}

// One step of the camera, with dt 0 meaning no easing at all: position and field of view stay,
// while camPosition and the aim are still worked out. With nothing to follow it returns before the
// axes are applied.
void RealCamera::Place(float dt) {
    engine::GameObject* followed = Followed();
    if (!followed) return;
    const glm::vec3 follow = followed->transform().position() + glm::vec3(0.0f, 2.0f, 0.0f);
    // Not a unit vector: the turn keeps y at 1 and a horizontal length of 1.41. With DistanceAway
    // 2 and DistanceUp 1 the camera heads for 2.83 away and 2 + 1 - 2 = 1 above the followed
    // point.
    const glm::vec3 direction = glm::angleAxis(glm::radians(rotateAround), glm::vec3(0.0f, 1.0f, 0.0f)) * glm::vec3(1.0f);
    camPosition = camMask = follow + glm::vec3(0.0f, DistanceUp, 0.0f) - direction * DistanceAway;
    const glm::vec3 toMask = camMask - follow;
    const float length = glm::length(toMask);
    // The ray runs from the followed point outwards, so it meets the wall on her side. The camera
    // then goes half a unit off that wall and keeps its height. A mask of 0 turns this off.
    if (CamOcclusion != 0 && length > 1e-4f)
        if (auto wall = engine::PhysicsWorld::Current().Raycast(follow, toMask, length, CamOcclusion))
            camPosition = {wall->point.x + 0.5f * wall->normal.x, camPosition.y, wall->point.z + 0.5f * wall->normal.z};
    smooth = 4.0f;
    // A frame of 0.1 s closes 0.4 of the gap; the clamp keeps frames over 0.25 s from
    // overshooting.
    const float factor = std::clamp(dt * smooth, 0.0f, 1.0f);
    auto& self = transform();
    self.SetPosition(self.position() + (camPosition - self.position()) * factor);
    // With the chat panel open over the right half, the camera aims past her so she stands in
    // the middle of the left half, beside the panel.
    ApplicationManager* app = app_.Get();
    const float aside = app && app->isAvatarChatting ? 0.5f : 0.0f;
    // With dt 0 the factor is 0 and would never get there, so Settle's calls take the final value
    // directly.
    lookAside_ = dt > 0.0f ? lookAside_ + (aside - lookAside_) * factor : aside;
    if (auto* cam = camera_.Get()) {
        cam->fieldOfView += (CameraZoom - cam->fieldOfView) * factor;
        glm::vec3 look = followed->transform().position() + glm::vec3(0.0f, lookHeight, 0.0f);
        glm::vec3 right = glm::cross(look - self.position(), glm::vec3(0.0f, 1.0f, 0.0f));
        // Looking straight up or down leaves no sideways direction, and normalizing a zero vector
        // would spoil the aim.
        if (glm::length(right) > 1e-4f && lookAside_ > 0.0f) {
            // Half the screen's half width at her distance, to her right on the screen.
            const float distance = glm::length(look - self.position());
            // At distance 2 and 60 degrees the half height is 1.15 and the half width 2.05; a
            // share of 0.5 moves the aim 1.03 to the right.
            const float halfWidth = distance * std::tan(glm::radians(cam->fieldOfView * 0.5f)) * kScreenWidth / kScreenHeight;
            look += glm::normalize(right) * halfWidth * lookAside_;
        }
        cam->LookAt(look);
    }
    if (rotateAround > 360.0f) rotateAround = 0.0f;
    if (rotateAround < 0.0f) rotateAround += 360.0f;
    // Applied after placing, so a drag shows from the next call on.
    rotateAround += HorizontalAxis * camRotateSpeed * dt;
    DistanceUp = std::clamp(DistanceUp + VerticalAxis * UpdownSpeed * dt, MinDistnaceUp, MaxDistnaceUp);
    DistanceAway = std::clamp(DistanceAway, minDistance, maxDistance);
}

void RealCamera::LateUpdate() {
    // A panel over the house suspends its touch input, not the camera: she may walk on, and
    // the camera keeps her in view.
    if (Frozen()) HorizontalAxis = VerticalAxis = 0.0f;
    Place(engine::Engine::Current().Time().deltaTime);
}

// Place runs twice: the first call finds camPosition, the second aims from it after the jump. The
// axes are put back afterwards, so a drag under way goes on.
void RealCamera::Settle() {
    // Place clamps the distance only after using it, and it starts at 0, below the minimum.
    DistanceAway = std::clamp(DistanceAway, minDistance, maxDistance);
    const float axis = HorizontalAxis, vertical = VerticalAxis;
    HorizontalAxis = VerticalAxis = 0.0f;
    engine::PhysicsWorld::Current().SyncTransforms();
    Place(0.0f);
    transform().SetPosition(camPosition);
    if (auto* cam = camera_.Get()) cam->fieldOfView = CameraZoom;
    Place(0.0f);  // aimed from where it now is
    HorizontalAxis = axis;
    VerticalAxis = vertical;
}

std::pair<glm::vec3, glm::vec3> RealCamera::ScreenRay(glm::vec2 p) const {
    const engine::Camera* cam = camera_.Get();
    if (!cam) return {transform().position(), transform().forward()};
    const glm::mat4 inverse = glm::inverse(ViewProjection(*cam));
    // Pixel (0, 0) becomes (-1, 1) and the centre (640, 360) becomes (0, 0); y flips because
    // pixels count downwards.
    const glm::vec2 ndc(p.x / kScreenWidth * 2.0f - 1.0f, 1.0f - p.y / kScreenHeight * 2.0f);
    glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f), farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    // The inverse projection leaves a w other than 1, so both points are divided by it before they
    // are subtracted.
    nearPoint /= nearPoint.w;
    farPoint /= farPoint.w;
    return {glm::vec3(nearPoint), glm::normalize(glm::vec3(farPoint - nearPoint))};
}

std::optional<glm::vec2> RealCamera::ToScreen(const glm::vec3& world) const {
    const engine::Camera* cam = camera_.Get();
    if (!cam) return std::nullopt;
    const glm::vec4 clip = ViewProjection(*cam) * glm::vec4(world, 1.0f);
    // At or behind the camera the division would blow up or mirror the point. Points merely
    // outside the picture still return coordinates, beyond 1280 by 720.
    if (clip.w <= 1e-4f) return std::nullopt;
    const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
    return glm::vec2((ndc.x * 0.5f + 0.5f) * kScreenWidth, (0.5f - ndc.y * 0.5f) * kScreenHeight);
}

std::optional<engine::RaycastHit> RealCamera::TapAction(glm::vec2 screenPoint) {
    const auto [origin, direction] = ScreenRay(screenPoint);
    engine::PhysicsWorld::Current().SyncTransforms();
    // A miss is stored too, clearing the previous tap's hit.
    hit = engine::PhysicsWorld::Current().Raycast(origin, direction, kTapDistance);
    if (!hit) return std::nullopt;
    engine::GameObject* object = hit->collider->gameObject();
    engine::Log::Message("Hit " + object->name);
    auto& events = engine::Engine::Current().Events();
    // Listeners hear of a floor tap before she is sent walking; other objects get just the event.
    if (object->tag == "Ground") {
        events.Raise(GroundTapped{hit->point});
        if (auto* movement = AvatarMovementController::Instance()) movement->MoveToLocation(hit->point, true);
    } else {
        events.Raise(ObjectTapped{object->name, object->tag, hit->point});
    }
    return hit;
}

}  // namespace lumi
