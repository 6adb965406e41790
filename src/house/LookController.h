#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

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

    engine::Ref<engine::GameObject> head;  // turned towards the look; her root when none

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

private:
    glm::vec3 EyeOrigin() const;
    void NextGlance();

    engine::Ref<engine::GameObject> target_;
    float remaining_ = 0.0f;
    bool idle_ = true;
    glm::vec3 eyes_{0.0f}, head_{0.0f};
    float glanceLeft_ = 0.0f;
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace lumi
