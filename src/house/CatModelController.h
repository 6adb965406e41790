#pragma once

#include "engine/Animator.h"
#include "engine/AudioSource.h"
#include "engine/Collider.h"
#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "house/ApplicationManagerRef.h"

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace lumi {

class PathFollower;

// The cat: walks its path, now and then stops for an action (an animation and a sound), and
// asks Lumi for a caress when she is near it in its caress corner.
class CatModelController : public engine::Component {
public:
    std::vector<std::string> animationNames;
    float event_cycle = 2.0f;
    float last_event_time = 0.0f;
    bool isDoingAction = false;
    engine::Ref<engine::AudioSource> audioSource;
    std::vector<std::string> catClips;
    engine::Ref<PathFollower> path;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Collider> caressZone;  // the trigger where a caress can happen
    engine::Ref<engine::GameObject> lumi;
    std::string walkState = "Arm_Cat|Walk_forward_IP", idleState = "Arm_Cat|Idle";
    // An action lasts this long when its clip's length is unknown.
    float actionSeconds = 2.0f;
    static constexpr float kCaressDistance = 2.0f;

    // Whether the caress event runs (the event manager sets this); unset: never.
    std::function<bool()> isDoingCatCress;

    void WalkStarted();
    // One random action as the frame's draw would pick it.
    void DoRandomAction();
    bool InCaressPlace() const;

protected:
    void Start() override;
    void Update() override;

private:
    void Play(const std::string& state);

    ApplicationManagerRef app_;
    bool lumiInZone_ = false;
    float actionEndsAt_ = -1.0f;
    bool walking_ = true;
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace lumi
