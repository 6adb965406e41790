#pragma once

#include "engine/Animator.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"

namespace lumi {

class LadyBugGen;

enum class Bug_Statues { flying = 0, standing = 1, dead = 2 };

// One ladybug: flies from spot to spot, lands on the landing spots, takes off when Lumi comes
// near, and flies off for good when caught.
class LadyBugController : public engine::Component {
public:
    engine::Ref<engine::GameObject> targetPosition;
    float turnSpeed = 5.0f;
    float movingSpeed = 5.0f;
    Bug_Statues currentStatues = Bug_Statues::flying;
    engine::Ref<engine::Animator> bugAnimator;
    float bug_surprise_percentage = 5.0f;
    engine::Ref<engine::GameObject> playerObject;
    float UpdateStandingCycle = 0.3f;
    float lastStandingUpdate = 0.0f;
    int bonus_gem_count = 50;

    engine::Ref<LadyBugGen> generator;
    static constexpr float kArrival = 0.3f;
    static constexpr float kRemoveAfter = 5.0f;

    void Fly(engine::GameObject* target);
    // The user caught it: paid and counted once; a caught (dead) ladybug ignores more taps.
    void DeadBug();
    // Sent away without pay (the window's last catch was made): flies off, then goes.
    void SendOff();
    // A standing check with this draw (0..100): whether it took off.
    bool StandingCheck(float draw);

protected:
    void Start() override;
    void Update() override;

private:
    void FlyFrame(float dt);
    void Leave();

    float removeAt_ = -1.0f;
};

}  // namespace lumi
