/*
 * Runs one house event from request to end. A start must pass the refusal checks, is announced to
 * the server, the event bus and the manager, and then hands over to a routine that walks Lumi to
 * the place, asks for music, plays the animation and winds up, with `isInteractiveDoing` marking
 * the stage. A stop cuts that routine short from outside. Both endings set the stage back to none
 * and report to the manager, while `lastEndTime` holds the cooldown and `musicAsked_` remembers
 * whether the run has a track to end.
 */
#include "house/InteractableBase.h"

#include "avatar/AvatarActionController.h"
#include "avatar/AvatarMovementController.h"
#include "avatar/AvatarSpeechController.h"
#include "avatar/NumberText.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/ClientEvent.h"
#include "core/MusicRequested.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Waits.h"
#include "house/EventManager.h"
#include "house/HouseEventHappenings.h"
#include "house/HouseSceneSearch.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace lumi {

double InteractableBase::Now() { return engine::Engine::Current().Time().time; }

// A reference that is already set wins over its name, and an empty name is skipped without a
// warning. One that stays null is tolerated later: DoMove skips the walk and FaceLook leaves her
// rotation alone.
void InteractableBase::Start() {
    auto resolve = [this](const std::string& name, engine::Ref<engine::GameObject>& into, const char* what) {
        if (name.empty() || into) return;
        into = HouseSceneSearch::Find(*gameObject(), name);
        if (!into)
            engine::Log::Warning("House event " + EventName + ": no " + what + " object '" + name +
                                 "' in the house; it acts where it is");
    };
    resolve(eventLocationName, eventLocation, "location");
    resolve(lookTransformName, lookTransform, "look");
}

std::string InteractableBase::SentName() const { return ClientEvent::EventValue(EventName); }

// The first failing check supplies the text, and an empty result means the event may start, so
// every refusal here needs words. The cooldown comparison is strict: with 5 s, a gap of exactly
// 5.0 is refused and 5.1 passes.
std::string InteractableBase::RefusalReason() const {
    if (isInteractiveDoing != InteractiveStage::none) return "it is already running";
    if (!(Now() - lastEndTime > RetrigerableTime)) return "it ran less than " + NumberText(RetrigerableTime) + " s ago";
    return eventTrigerableCondition.FailedCheck();
}

bool InteractableBase::StartInteractiveAction() {
    if (!isTrigerableInteractive()) return false;
    // Stamped before anything is announced, so with a cooldown of zero or more a second start in
    // the same instant is refused (0 > 5 is false) even if the stage still reads none.
    lastEndTime = Now();
    if (auto* client = HouseSceneSearch::Existing<ChatScriptManager>())
        client->ClientEventList.SetVariableOnServer("event_started", SentName());
    engine::Engine::Current().Events().Raise(HouseEventStarted{SentName()});
    if (auto* manager = HouseSceneSearch::Existing<EventManager>()) manager->InteractiveStarted(this);
    StartRoutine(DoInteractive());
    return true;
}

engine::Routine InteractableBase::DoInteractive() {
    isInteractiveDoing = InteractiveStage::moving;
    co_await DoMove();
    if (!musicClip.empty()) {
        musicAsked_ = true;
        engine::Engine::Current().Events().Raise(MusicRequested{musicClip});
    }
    isInteractiveDoing = InteractiveStage::acting;
    co_await DoAction();
    isInteractiveDoing = InteractiveStage::finalizing;
    co_await FinalizeInteractive();
    co_await engine::NextFrame();
    if (stopMusicWhenEnd && musicAsked_) engine::Engine::Current().Events().Raise(MusicRequested{""});
    musicAsked_ = false;
    // The manager hears of the end while the stage is still finalizing, so a restart of this event
    // from inside that call is refused as already running. The cooldown then counts from here, not
    // from the start.
    if (auto* manager = HouseSceneSearch::Existing<EventManager>()) manager->InteractiveEnded(this);
    lastEndTime = Now();
    isInteractiveDoing = InteractiveStage::none;
    engine::Engine::Current().Events().Raise(HouseEventEnded{SentName(), false});
    co_await engine::NextFrame();
}

engine::Routine InteractableBase::DoMove() {
    engine::GameObject* location = eventLocation.Get();
    // Held as a Ref because the wait below spans frames: it is tested again each frame, and the
    // walk counts as over if the controller has gone.
    engine::Ref<AvatarMovementController> movement = HouseSceneSearch::Existing<AvatarMovementController>();
    if (!location || !movement) {
        co_await engine::NextFrame();
        co_return;
    }
    if (isNeedAvartRotation) {
        engine::GameObject* look = lookTransform.Get();
        movement->MoveToLocation(location->transform(), look ? &look->transform() : nullptr, false);
    } else {
        movement->MoveToLocation(location->transform().position(), false);
    }
    while (movement && movement->isAvatarMoving) co_await engine::NextFrame();
    co_await engine::NextFrame();
}

void InteractableBase::FaceLook() {
    engine::GameObject* look = lookTransform.Get();
    auto* movement = HouseSceneSearch::Existing<AvatarMovementController>();
    engine::GameObject* body = movement ? movement->avatar.Get() : nullptr;
    if (!look || !body) return;
    glm::vec3 direction = look->transform().position() - body->transform().position();
    // Dropping the height keeps the turn about the vertical axis, so she doesn't tilt towards high
    // or low targets. A target straight above or below leaves no direction and is skipped. Angles
    // count from +z: (0, 0, 1) gives 0 and (1, 0, 0) gives 90 degrees.
    direction.y = 0.0f;
    if (glm::length(direction) < 1e-4f) return;
    body->transform().SetRotation(glm::angleAxis(std::atan2(direction.x, direction.z), glm::vec3(0.0f, 1.0f, 0.0f)));
}

engine::Routine InteractableBase::DoAction() {
    engine::Ref<AvatarActionController> action = HouseSceneSearch::Existing<AvatarActionController>();
    if (AnimationName.empty() || !action) {
        co_await engine::NextFrame();
        co_return;
    }
    action->PlayAnimatorState(AnimationName, AnimationLayer);
    // The loop ends on idle, so without this pause a state that has not yet left idle would finish
    // the action at once.
    co_await engine::WaitForSeconds(1.0);
    while (action && action->currentAnimationState != character_animation_state::idle) {
        FaceLook();
        co_await engine::WaitForSeconds(0.2);
    }
    co_await engine::NextFrame();
}

engine::Routine InteractableBase::FinalizeInteractive() { co_await engine::NextFrame(); }

void InteractableBase::StopInteractiveAction() {
    const bool wasRunning = isInteractiveDoing != InteractiveStage::none;
    if (wasRunning) {
        // Comes first so the routine can't go on to its natural end and report a second one. The
        // stage keeps its value until EndStopped, which lets the next check still see whether she
        // was walking.
        StopAllRoutines();
        // Only a walk of its own: in a later stage the walk under way is someone else's.
        if (isInteractiveDoing == InteractiveStage::moving)
            if (auto* movement = HouseSceneSearch::Existing<AvatarMovementController>()) movement->StopAvatarMoving();
        if (auto* action = HouseSceneSearch::Existing<AvatarActionController>()) action->StopAnimation(AnimationLayer);
        if (auto* speech = HouseSceneSearch::Existing<AvatarSpeechController>()) speech->StopAllMusicAndSpeak();
        // Its own track only: one it never asked for may be someone else's.
        if (musicAsked_) engine::Engine::Current().Events().Raise(MusicRequested{""});
        musicAsked_ = false;
    }
    EndStopped(wasRunning);
}

void InteractableBase::EndStopped(bool wasRunning) {
    // Cleared before the event is raised, so listeners already find it stopped. `lastEndTime`
    // stays as it was: after a stop the cooldown still runs from the start.
    isInteractiveDoing = InteractiveStage::none;
    if (wasRunning) engine::Engine::Current().Events().Raise(HouseEventEnded{SentName(), true});
    if (auto* manager = HouseSceneSearch::Existing<EventManager>()) manager->InteractiveEnded(this);
}

}  // namespace lumi
