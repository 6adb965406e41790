#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/SkeletonPose.h"

#include <glm/vec3.hpp>

#include <random>

namespace lumi {

// Lumi's eye-and-head look: the eyes go straight to what she looks at, the head follows with
// a latency; with nothing to look at, or once the time is up, she looks around idly.
class LookController : public engine::Component {
public:
    static constexpr float kHeadLatency = 0.075f;
    // Idle glances last this long each, within this cone in front of her (metres aside at 2 m).
    static constexpr float kIdleGlanceMin = 1.5f, kIdleGlanceMax = 3.5f, kIdleSpread = 0.8f;

    // Her bones that turn: the head towards where it has got to, the eyes straight at the
    // look. Unset ones are left alone. Each turn is laid over whatever pose the bone has.
    engine::Ref<engine::GameObject> head, leftEye, rightEye;

    // Looks at the object for `seconds`; none (or a gone object) looks around idly.
    void LookAtPoint(engine::GameObject* target, float seconds);
    void LookIdle();

    bool idle() const { return idle_; }
    engine::GameObject* target() const { return target_.Get(); }
    glm::vec3 eyePoint() const { return eyes_; }
    glm::vec3 headPoint() const { return head_; }

protected:
    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    struct Turned {
        glm::quat pose{1.0f, 0.0f, 0.0f, 0.0f};     // the bone's own rotation under the turn
        glm::quat written{1.0f, 0.0f, 0.0f, 0.0f};  // what the turn left there
    };
    glm::vec3 EyeOrigin() const;
    void NextGlance();
    // Turns the bone towards `point`, as far as `limit` radians either way.
    void Turn(engine::GameObject* bone, Turned& turned, const glm::vec3& point, float limit);
    void TurnAll();
    // Her animated skeleton sets every bone each frame: the turns follow its pose, not race it.
    void FollowPose();

    engine::Ref<engine::GameObject> target_;
    float remaining_ = 0.0f;
    bool idle_ = true;
    glm::vec3 eyes_{0.0f}, head_{0.0f};
    float glanceLeft_ = 0.0f;
    Turned headTurn_, leftEyeTurn_, rightEyeTurn_;
    std::mt19937 random_{std::random_device{}()};
    engine::Ref<engine::SkeletonPose> pose_;
    engine::Connection posed_;
};

}  // namespace lumi
