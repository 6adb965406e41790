/*
 * Walks the avatar to a point or to another object's place, and reports the start and end of the
 * walk as events. Both MoveToLocation forms first go through PrepareWalk, which checks the target,
 * ends any earlier walk and announces the new one; a routine then steers the agent and plays the
 * walking animation until arrival. That order matters, because ending the earlier walk stops all
 * of this component's routines, which would include a new one already started.
 */
#include "avatar/AvatarMovementController.h"

#include "avatar/AvatarEvents.h"
#include "avatar/NumberText.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "engine/Waits.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <vector>

namespace lumi {

namespace {

bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The turn about the vertical that looks along `direction`; none for a vertical direction.
bool YawTowards(const glm::vec3& direction, glm::quat& rotation) {
    glm::vec2 flat(direction.x, direction.z);
    if (glm::length(flat) < 1e-5f) return false;
    // The angle is measured from +Z, so a direction along +Z gives no turn and one along +X gives
    // 90 degrees.
    rotation = glm::angleAxis(std::atan2(flat.x, flat.y), glm::vec3(0.0f, 1.0f, 0.0f));
    return true;
}

}  // namespace

void AvatarMovementController::Start() { FindParts(); }

// Fills only the references that are still empty, so parts assigned from outside are kept.
// PrepareWalk calls it too, which lets a walk be asked for before Start has run.
void AvatarMovementController::FindParts() {
    if (!avatar) avatar = gameObject();
    if (!anim) anim = gameObject()->GetComponent<engine::Animator>();
    if (!avatarAgent) avatarAgent = gameObject()->GetComponent<engine::NavMeshAgent>();
}

// Each refusal returns before anything is stopped, so a bad target leaves a walk already under way
// untouched. On success the old walk is over, isAvatarMoving is set and the caller must start the
// new routine.
bool AvatarMovementController::PrepareWalk(const glm::vec3& target, bool stopEvent) {
    FindParts();
    if (!IsFinite(target)) {
        engine::Log::Warning("Walk refused: the target is not a number");
        return false;
    }
    engine::NavMeshAgent* agent = avatarAgent.Get();
    if (!agent) {
        engine::Log::Warning("Walk refused: Lumi has no navigation agent");
        return false;
    }
    std::vector<glm::vec3> corners;
    if (!agent->CalculatePath(target, corners) || corners.empty()) return false;

    glm::vec3 end = corners.back();
    // Compared on the floor plane only, so a difference in height does not count as missing the
    // target.
    glm::vec2 asked(target.x, target.z), reached(end.x, end.z);
    glm::vec2 shown = asked;
    bool clamped = false;
    if (glm::distance(asked, reached) > kClampReportDistance) {
        engine::Log::Warning("Walk target " + NumberText(target.x) + " " + NumberText(target.z) +
                             " cannot be reached; walking to the nearest point " + NumberText(end.x) + " " +
                             NumberText(end.z));
        // The nearest point goes into the events only; the walking routines are still given the
        // point that was asked for.
        shown = reached;
        clamped = true;
    }
    if (stopEvent) onStopAllEvents.Invoke();
    StopAvatarMoving();
    // Set again because StopAvatarMoving has just cleared it, and before the events so that their
    // listeners already see her moving.
    isAvatarMoving = true;
    auto& events = engine::Engine::Current().Events();
    if (clamped) events.Raise(WalkClamped{shown.x, shown.y});
    events.Raise(WalkStarted{shown.x, shown.y});
    return true;
}

bool AvatarMovementController::MoveToLocation(engine::Transform& location, engine::Transform* lookTrans,
                                              bool stopEvent) {
    glm::vec3 target = location.position();
    if (!PrepareWalk(target, stopEvent)) return false;
    // The position and forward direction are copied now, but the object to look at is held by
    // reference and its position is read on arrival, so she faces where it is by then.
    engine::Ref<engine::GameObject> look(lookTrans ? lookTrans->gameObject() : nullptr);
    StartRoutine(WalkToTransform(target, location.forward(), look));
    return true;
}

bool AvatarMovementController::MoveToLocation(glm::vec3 position, bool stopEvent) {
    if (!PrepareWalk(position, stopEvent)) return false;
    StartRoutine(WalkToPoint(position));
    return true;
}

// Repeats the walking flag and state each frame, so another animation played on layer 0 meanwhile
// does not last. Without an agent it reports arrival, which keeps the calling loop from running
// forever.
bool AvatarMovementController::WalkFrame() {
    if (auto* animator = anim.Get()) {
        animator->SetBool("Walking", true);
        animator->Play("Movement", 0, engine::Animator::kKeepTime);
    }
    engine::NavMeshAgent* agent = avatarAgent.Get();
    return !agent || agent->remainingDistance() < kArrivalDistance;
}

engine::Routine AvatarMovementController::WalkToTransform(glm::vec3 target, glm::vec3 forward,
                                                          engine::Ref<engine::GameObject> look) {
    if (auto* agent = avatarAgent.Get()) {
        agent->isStopped = false;
        agent->SetDestination(target);
    }
    isAvatarMoving = true;
    // Arrival is not tested until this wait is over, so a distance read straight after setting the
    // destination cannot end the walk.
    co_await engine::WaitForSeconds(0.1);
    bool arrived = false;
    while (!arrived) {
        arrived = WalkFrame();
        co_await engine::NextFrame();
    }
    if (auto* animator = anim.Get()) animator->SetBool("Walking", false);
    ReportArrival();
    if (engine::GameObject* body = avatar.Get()) {
        // An object to look at wins over the forward direction and is faced at once, while the
        // forward direction is turned to over 0.2 s. If the direction has no horizontal part, she
        // keeps her present rotation.
        glm::quat rotation;
        if (engine::GameObject* lookAt = look.Get()) {
            if (YawTowards(lookAt->transform().position() - body->transform().position(), rotation))
                body->transform().SetRotation(rotation);
        } else if (YawTowards(forward, rotation)) {
            engine::Tween::RotateTo(body->transform(), rotation, 0.2f);
        }
    }
    // As long as the turn above, so isAvatarMoving stays true until the turn has had its time.
    co_await engine::WaitForSeconds(0.2);
    if (auto* agent = avatarAgent.Get()) agent->isStopped = true;
    isAvatarMoving = false;
}

// Ends without a turn: she keeps the heading she arrived with, and isAvatarMoving drops right
// after the arrival is reported.
engine::Routine AvatarMovementController::WalkToPoint(glm::vec3 target) {
    isAvatarMoving = true;
    if (auto* agent = avatarAgent.Get()) {
        agent->SetDestination(target);
        agent->isStopped = false;
    }
    co_await engine::WaitForSeconds(0.1);
    bool arrived = false;
    while (!arrived) {
        arrived = WalkFrame();
        co_await engine::NextFrame();
    }
    if (auto* animator = anim.Get()) animator->SetBool("Walking", false);
    ReportArrival();
    isAvatarMoving = false;
    if (auto* agent = avatarAgent.Get()) agent->isStopped = true;
}

void AvatarMovementController::ReportArrival() {
    engine::GameObject* body = avatar.Get();
    if (!body) return;
    // To the centimetre: the line tells where she stands, not the float noise of the walk.
    auto centimetres = [](float v) { return std::round(v * 100.0f) / 100.0f + 0.0f; };  // + 0: no "-0"
    // A position of 1.234 is reported as 1.23; the body itself is not moved.
    const glm::vec3 at = body->transform().position();
    engine::Engine::Current().Events().Raise(WalkArrived{centimetres(at.x), centimetres(at.z)});
}

// A stopped routine never reaches its own last lines, so the agent, the walking flag and
// isAvatarMoving are reset here. For the same reason no arrival is reported.
void AvatarMovementController::StopAvatarMoving() {
    StopAllRoutines();
    if (auto* agent = avatarAgent.Get()) agent->isStopped = true;
    if (auto* animator = anim.Get()) animator->SetBool("Walking", false);
    isAvatarMoving = false;
}

void AvatarMovementController::SetAvatarRotationBack() {
    FindParts();
    // GLM takes w first, so this is the identity rotation, facing +Z, reached over 0.2 s.
    if (engine::GameObject* body = avatar.Get())
        engine::Tween::RotateTo(body->transform(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 0.2f);
}

}  // namespace lumi
