#pragma once

#include "avatar/AvatarCharacter.h"
#include "avatar/CharacterAnimationState.h"
#include "core/ApplicationManager.h"
#include "core/Singleton.h"
#include "engine/Animator.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <string>

namespace lumi {

// The one place through which the app moves Lumi's body and face: animator states (blended
// or at once), idles, freezing, emote morphs, the running animation's number as the clips
// report it, and the remarks she makes on objects she comes near.
class AvatarActionController : public Singleton<AvatarActionController> {
public:
    static constexpr float kRemarkRadius = 3.0f;
    // The collision layer of what she may remark on (the default one: not the floor, walls or her).
    static constexpr int kRemarkLayer = 0;

    character_animation_state currentAnimationState = character_animation_state::idle;
    // Raised when an idle animation has ended (the house's event manager listens).
    engine::Event<> onIdleAnimationEnd;

    // Waits 0.1 s, then cross-fades `layer` to `animation` over 0.75 of the state being left.
    engine::Routine QueueAnimation(std::string animation, int layer);
    void PlayAnimation(const std::string& animationName, int layer);
    // At once, without blending; a state already playing goes on.
    void PlayAnimatorState(const std::string& stateName, int layer);
    // Back to "Idle" at once, from 0.75 of its length.
    void StopAnimation(int layer);
    void StopIdleAnimation();
    void PlayIdleAnimation();

    // Sets the morph; `emoteTime` is only reported, the morph keeps its value.
    void PlayEmote(const std::string& emoteName, float emoteValue, float emoteTime);
    engine::Routine QueueEmote(std::string name, float value, float time);

    // Clip events.
    void AnimationStarted(int animID);
    void AnimationEnd(int nextAnimID);
    void IdleEvent(int val);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    engine::Animator* Anim();
    AvatarCharacter* Character();
    void OnClipEvent(const engine::AnimationEventInfo& info);
    void ProximityRemarks();

    engine::Ref<engine::Animator> subscribedAnimator_;
    std::uint64_t eventToken_ = 0;
    engine::Ref<ApplicationManager> appManager_;
};

}  // namespace lumi
