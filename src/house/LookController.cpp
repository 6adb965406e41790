/*
 * Keeps two points in space, where the eyes look and where the head has got to, and turns the
 * bones towards them. Update() moves the points; TurnAll() applies them later in the frame, after
 * the skeleton's pose when there is one and from LateUpdate() otherwise. LookAtPoint() sets a
 * timed target, and LookIdle() returns to random glances.
 */
#include "house/LookController.h"

#include "engine/Engine.h"
#include "house/HouseWorldEvents.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace lumi {

glm::vec3 LookController::EyeOrigin() const { return transform().position() + glm::vec3(0.0f, 1.4f, 0.0f); }

void LookController::Start() {
    // Both start straight ahead; the first glance then moves the eyes, and the head follows from
    // there.
    head_ = eyes_ = EyeOrigin() + transform().forward() * 2.0f;
    NextGlance();
}

void LookController::LookAtPoint(engine::GameObject* target, float seconds) {
    // Written as a negation so that a NaN time also ends in idling.
    if (!target || !target->IsAlive() || !(seconds > 0.0f)) return LookIdle();
    target_ = target;
    remaining_ = seconds;
    idle_ = false;
    eyes_ = target->transform().position();
    engine::Engine::Current().Events().Raise(LookStarted{target->name, seconds});
}

void LookController::LookIdle() {
    target_.Reset();
    remaining_ = 0.0f;
    // Already idle: the current glance runs on, and no second event is raised.
    if (idle_) return;
    idle_ = true;
    NextGlance();
    // Qualified, because inside the class the plain name means this method and not the event.
    engine::Engine::Current().Events().Raise(lumi::LookIdle{});
}

void LookController::NextGlance() {
    std::uniform_real_distribution<float> aside(-kIdleSpread, kIdleSpread), span(kIdleGlanceMin, kIdleGlanceMax);
    const glm::vec3 forward = transform().forward();
    const glm::vec3 right = glm::normalize(glm::cross(glm::vec3(0.0f, 1.0f, 0.0f), forward));
    // Two separate draws: up to 0.8 aside and 0.3 * 0.8 = 0.24 up or down.
    eyes_ = EyeOrigin() + forward * 2.0f + right * aside(random_) + glm::vec3(0.0f, 0.3f * aside(random_), 0.0f);
    glanceLeft_ = span(random_);
}

void LookController::Update() {
    const float dt = engine::Engine::Current().Time().deltaTime;
    if (!idle_) {
        engine::GameObject* target = target_.Get();
        remaining_ -= dt;
        if (!target || remaining_ <= 0.0f)
            LookIdle();
        else
            eyes_ = target->transform().position();
    } else if ((glanceLeft_ -= dt) <= 0.0f) {
        NextGlance();
    }
    // The head trails the eyes: it closes the gap with a time constant of the latency.
    const float follow = 1.0f - std::exp(-dt / kHeadLatency);
    // The exponential keeps the pace the same at any frame rate: a 16 ms frame closes about 19% of
    // the gap, 75 ms about 63%.
    head_ += (eyes_ - head_) * follow;
}

void LookController::Turn(engine::GameObject* bone, Turned& turned, const glm::vec3& point, float limit) {
    // Her own object is left out, as the angles below are measured in its frame.
    if (!bone || bone == gameObject()) return;
    auto& t = bone->transform();
    // Posed by someone else since the last turn (an animation): that is the pose now.
    if (t.localRotation != turned.written) turned.pose = t.localRotation;
    glm::vec3 to = point - t.position();
    // Too close to give a direction; normalizing would divide by nearly zero.
    if (glm::length(to) < 1e-4f) return;
    // About her vertical and her side, in her own frame, as far as the bone goes.
    const glm::vec3 local = glm::inverse(transform().rotation()) * glm::normalize(to);
    // A point square to her side is at 1.57, so the head stops at 1.1.
    const float yaw = std::clamp(std::atan2(local.x, local.z), -limit, limit);
    // Negated because a positive turn about +X tips +Z downwards.
    const float pitch = std::clamp(-std::asin(std::clamp(local.y, -1.0f, 1.0f)), -limit * 0.5f, limit * 0.5f);
    // Laid over the kept pose and not over the bone's present rotation, or the turns would pile up
    // frame after frame.
    t.localRotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::angleAxis(pitch, glm::vec3(1, 0, 0)) * turned.pose;
    turned.written = t.localRotation;
}

void LookController::TurnAll() {
    Turn(head.Get(), headTurn_, head_, 1.1f);
    Turn(leftEye.Get(), leftEyeTurn_, eyes_, 0.5f);
    Turn(rightEye.Get(), rightEyeTurn_, eyes_, 0.5f);
}

void LookController::FollowPose() {
    // Connected once; if that skeleton goes away, the next call looks for another.
    if (pose_.Get()) return;
    auto* pose = gameObject()->GetComponentInChildren<engine::SkeletonPose>();
    if (!pose) return;
    pose_ = pose;
    posed_ = pose->onPosed.Connect([this] { TurnAll(); });
}

void LookController::LateUpdate() {
    FollowPose();
    // With a skeleton, onPosed has the turning done, so it isn't done here too.
    if (!pose_.Get()) TurnAll();
}

}  // namespace lumi
