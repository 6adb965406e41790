/*
 * Carries out requests to animate the avatar, set face morphs and remark on nearby objects. The
 * animator and character are looked up again at each use, because the shared references may
 * change, and the clip-event subscription follows the animator in use. Clip events come back
 * through OnClipEvent and update the current animation state. Each Update refreshes the
 * subscription and then looks for something to remark on.
 */
#include "avatar/AvatarActionController.h"

#include "avatar/AvatarCharacter.h"
#include "avatar/AvatarEvents.h"
#include "avatar/AvatarReferenceController.h"
#include "avatar/AvatarSpeechController.h"
#include "avatar/RemarkableObject.h"
#include "core/ApplicationManager.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/PhysicsWorld.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Waits.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <vector>

namespace lumi {

// Prefers the animator in the shared references and falls back to the one on this object. When the
// result differs from the subscribed animator, the old subscription is removed first, since
// eventToken_ holds just one token and belongs to that animator.
engine::Animator* AvatarActionController::Anim() {
    auto* references = AvatarReferenceController::Instance();
    engine::Animator* animator = references ? references->avatarAnimator.Get() : nullptr;
    if (!animator) animator = gameObject()->GetComponent<engine::Animator>();
    if (animator && subscribedAnimator_.Get() != animator) {
        if (auto* old = subscribedAnimator_.Get()) old->onAnimationEvent.Unsubscribe(eventToken_);
        subscribedAnimator_ = animator;
        eventToken_ =
            animator->onAnimationEvent.Subscribe([this](const engine::AnimationEventInfo& info) { OnClipEvent(info); });
    }
    return animator;
}

AvatarCharacter* AvatarActionController::Character() {
    auto* references = AvatarReferenceController::Instance();
    AvatarCharacter* character = references ? references->avatarCharacter.Get() : nullptr;
    return character ? character : gameObject()->GetComponent<AvatarCharacter>();
}

void AvatarActionController::Start() { Anim(); }

// The subscribed handler captures `this`, so it must be removed before this object goes away.
void AvatarActionController::OnDestroy() {
    if (auto* animator = subscribedAnimator_.Get()) animator->onAnimationEvent.Unsubscribe(eventToken_);
    subscribedAnimator_.Reset();
}

// The name is taken by value because the routine resumes after its caller's string may be gone.
// The event goes out before the wait and only for a state the animator has, while the cross-fade
// is requested for any name.
engine::Routine AvatarActionController::QueueAnimation(std::string animation, int layer) {
    // The event type needs its lumi:: prefix below, as the member function AnimationStarted hides
    // it inside this class.
    if (engine::Animator* animator = Anim(); animator && animator->HasState(animation, layer))
        engine::Engine::Current().Events().Raise(lumi::AnimationStarted{animation, layer});
    co_await engine::WaitForSeconds(0.1);
    // Looked up again, since the animator may have changed or gone during the wait.
    if (engine::Animator* animator = Anim())
        animator->CrossFade(animation, 0.75f, layer);
    else
        engine::Log::Warning("No animator for the animation '" + animation + "'");
}

void AvatarActionController::PlayAnimation(const std::string& animationName, int layer) {
    StartRoutine(QueueAnimation(animationName, layer));
}

void AvatarActionController::PlayAnimatorState(const std::string& stateName, int layer) {
    if (engine::Animator* animator = Anim()) animator->Play(stateName, layer, engine::Animator::kKeepTime);
}

void AvatarActionController::StopAnimation(int layer) {
    if (engine::Animator* animator = Anim()) animator->Play("Idle", layer, 0.75f);
}

// Zero speed freezes the animator as a whole, not just its idle state; PlayIdleAnimation lets it
// run again at normal speed.
void AvatarActionController::StopIdleAnimation() {
    if (engine::Animator* animator = Anim()) animator->speed = 0.0f;
}

void AvatarActionController::PlayIdleAnimation() {
    if (engine::Animator* animator = Anim()) animator->speed = 1.0f;
}

void AvatarActionController::PlayEmote(const std::string& emoteName, float emoteValue, float emoteTime) {
    AvatarCharacter* character = Character();
    if (!character) {
        engine::Log::Warning("No character for the emote '" + emoteName + "'");
        return;
    }
    // The event is raised only when the character accepts the morph, so an unknown name or a
    // non-finite value is never announced.
    if (character->SetMorph(emoteName, emoteValue))
        engine::Engine::Current().Events().Raise(EmoteStarted{emoteName, emoteValue, emoteTime});
}

// Unlike PlayEmote, this raises no event and takes the morph back after `time` seconds, to 0
// rather than to the value it had before.
engine::Routine AvatarActionController::QueueEmote(std::string name, float value, float time) {
    if (AvatarCharacter* character = Character()) character->SetMorph(name, value);
    co_await engine::WaitForSeconds(time);
    if (AvatarCharacter* character = Character()) character->SetMorph(name, 0.0f);
}

void AvatarActionController::AnimationStarted(int animID) {
    currentAnimationState = static_cast<character_animation_state>(animID);
    engine::Log::Message("Animation Started = " + CharacterAnimationStateName(currentAnimationState));
}

// The state stored is one past the number the clip reports: an event carrying 2 sets state 3.
void AvatarActionController::AnimationEnd(int nextAnimID) {
    currentAnimationState = static_cast<character_animation_state>(nextAnimID + 1);
    engine::Log::Message("Animation End = " + CharacterAnimationStateName(currentAnimationState));
}

// 1 announces the end of an idle and leaves the state as it is, 0 marks the state as idle, and
// other values do nothing.
void AvatarActionController::IdleEvent(int val) {
    if (val == 1)
        onIdleAnimationEnd.Invoke();
    else if (val == 0)
        currentAnimationState = character_animation_state::idle;
}

void AvatarActionController::OnClipEvent(const engine::AnimationEventInfo& info) {
    if (info.functionName == "AnimationStarted")
        AnimationStarted(info.intParameter);
    else if (info.functionName == "AnimationEnd")
        AnimationEnd(info.intParameter);
    else if (info.functionName == "IdleEvent")
        IdleEvent(info.intParameter);
}

void AvatarActionController::Update() {
    // Called for its side effect: the clip events follow a replaced animator even when nobody asks
    // for an animation.
    Anim();
    ProximityRemarks();
}

// Makes at most one remark per call. The early returns also skip the reset at the end, so
// interactive states stay as they are while the app is frozen, another scene is on show or she is
// speaking.
void AvatarActionController::ProximityRemarks() {
    if (!appManager_) appManager_ = engine::Engine::Current().FindObjectOfType<ApplicationManager>();
    if (auto* app = appManager_.Get(); app && app->isFrozen) return;
    // Only in the scene on show: a house loading behind the menu keeps quiet.
    if (auto* app = appManager_.Get(); app && gameObject()->scene() && app->currentSceneName != gameObject()->scene()->name())
        return;
    auto* speech = AvatarSpeechController::Instance();
    if (speech && speech->isAvatarSpeaking) return;

    // The full list is needed for the reset at the end, because the sphere query returns only what
    // is near.
    auto all = engine::Engine::Current().FindObjectsOfType<RemarkableObject>();
    if (all.empty()) return;
    // What lies within reach is what the collision world finds there, nearest first.
    std::vector<RemarkableObject*> inReach;
    // An object with several colliders in the sphere turns up more than once; the search before
    // adding keeps its first, nearest place.
    for (engine::Collider* collider :
         engine::PhysicsWorld::Current().OverlapSphere(transform().position(), kRemarkRadius,
                                                       engine::PhysicsWorld::LayerBit(kRemarkLayer)))
        for (auto* object : collider->gameObject()->GetComponents<RemarkableObject>())
            if (object->enabled() && std::find(inReach.begin(), inReach.end(), object) == inReach.end())
                inReach.push_back(object);

    for (auto* object : inReach) {
        // Objects already in the interactive state are passed over, so the next nearest one gets
        // its turn.
        if (object->InteractiveState()) continue;
        if (auto* references = AvatarReferenceController::Instance())
            references->SetLookTarget(object->gameObject(), 1.0f);
        std::string description = object->SelectDesciption();
        if (speech) speech->Speak(description, false);
        break;
    }
    // Clearing the state out of reach lets an object be picked again when she comes back to it.
    // Disabled objects are never in inReach, so they are cleared too.
    for (auto* object : all)
        if (std::find(inReach.begin(), inReach.end(), object) == inReach.end()) object->SetInteractiveState(false);
}

}  // namespace lumi
