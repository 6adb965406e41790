#pragma once

#include "core/Singleton.h"
#include "engine/Animator.h"
#include "engine/Event.h"
#include "engine/NavMeshAgent.h"
#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Transform.h"

#include <glm/vec3.hpp>

namespace lumi {

// Walks Lumi through the house on the navigation agent: to a tapped point, to an object's
// place, or to a spot the house events pick. It decides when a walk starts and ends, drives
// the walking animation, and turns her on arrival.
class AvatarMovementController : public Singleton<AvatarMovementController> {
public:
    engine::Ref<engine::GameObject> avatar;  // Lumi's root object (its transform turns)
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::NavMeshAgent> avatarAgent;
    bool isAvatarMoving = false;

    // Remaining path length below which a walk has arrived.
    static constexpr float kArrivalDistance = 0.2f;
    // A target farther than this from where the path can end is reported as clamped.
    static constexpr float kClampReportDistance = 0.3f;

    // Raised before a walk that asks to stop the house events (the event manager listens).
    engine::Event<> onStopAllEvents;

    // Walk to `location`'s position; on arrival face `lookTrans`, or with none turn smoothly
    // along `location`'s forward. False when refused (no path, not a number).
    bool MoveToLocation(engine::Transform& location, engine::Transform* lookTrans, bool stopEvent);
    // Walk to a point; no turn on arrival. An unreachable point walks to the nearest
    // reachable one, with a warning and a WalkClamped; a point that is not a number is
    // refused. Every walk that ends raises WalkArrived.
    bool MoveToLocation(glm::vec3 position, bool stopEvent);
    void StopAvatarMoving();
    void SetAvatarRotationBack();

protected:
    void Start() override;

private:
    // Checks the target and computes where the walk really ends; false (changing nothing)
    // when there is no walk.
    bool PrepareWalk(const glm::vec3& target, bool stopEvent);
    engine::Routine WalkToTransform(glm::vec3 target, glm::vec3 forward, engine::Ref<engine::GameObject> look);
    engine::Routine WalkToPoint(glm::vec3 target);
    // Step 2 of both walks: one frame of walking; true once arrived.
    bool WalkFrame();
    // Raises WalkArrived at where she stands.
    void ReportArrival();
    void FindParts();
};

}  // namespace lumi
