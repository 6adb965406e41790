/*
 * Runs a cat that walks its path and stops now and then for a random action or to ask for a
 * caress. Update makes the choice: it holds the cat during a chat or puzzle, ends a timed action
 * through WalkStarted, and otherwise keeps it walking and draws for DoRandomAction. The trigger
 * callbacks set in Start maintain lumiInZone_, which InCaressPlace combines with positions. The
 * path follower is enabled for walking and disabled for stops.
 */
#include "house/CatModelController.h"

#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "engine/PhysicsWorld.h"
#include "house/HouseWorldEvents.h"
#include "house/PathFollower.h"

#include <glm/geometric.hpp>

namespace lumi {

namespace {
float Now() { return static_cast<float>(engine::Engine::Current().Time().time); }
}  // namespace

void CatModelController::Start() {
    last_event_time = Now();
    if (!audioSource) audioSource = gameObject()->GetComponent<engine::AudioSource>();
    if (auto* zone = caressZone.Get()) {
        zone->onTriggerEnter = [this](engine::Collider& other) {
            if (other.gameObject()->tag == "Player") lumiInZone_ = true;
        };
        zone->onTriggerExit = [this](engine::Collider& other) {
            if (other.gameObject()->tag == "Player") lumiInZone_ = false;
        };
        // Only she counts in the corner: the cat (or a ladybug) passing through is not tested.
        if (const engine::GameObject* her = lumi.Get()) zone->listensTo = engine::PhysicsWorld::LayerBit(her->layer);
    }
}

void CatModelController::Play(const std::string& state) {
    if (auto* a = animator.Get(); a && a->HasState(state, 0)) a->Play(state, 0);
}

bool CatModelController::InCaressPlace() const {
    const engine::GameObject* her = lumi.Get();
    // lumiInZone_ is set only by the zone's callbacks, so without a zone there is no caress place.
    if (!her || !lumiInZone_) return false;
    const engine::Collider* zone = caressZone.Get();
    // The cat itself must be in the corner too: inside the zone's box, seen from above.
    if (zone) {
        const glm::vec3 d = transform().position() - zone->WorldCenter();
        if (std::abs(d.x) > zone->halfExtents.x || std::abs(d.z) > zone->halfExtents.z) return false;
    }
    return glm::distance(transform().position(), her->transform().position()) < kCaressDistance;
}

void CatModelController::WalkStarted() {
    if (auto* follower = path.Get()) follower->SetEnabled(true);
    isDoingAction = false;
    actionEndsAt_ = -1.0f;
    // Raised only when the cat had stopped, so resuming after a chat that caught it walking
    // announces nothing.
    if (!walking_) engine::Engine::Current().Events().Raise(CatWalking{});
    walking_ = true;
}

void CatModelController::DoRandomAction() {
    auto& events = engine::Engine::Current().Events();
    if (InCaressPlace()) {
        Play(idleState);
        if (auto* follower = path.Get()) follower->SetEnabled(false);
        // isDoingAction stays false here: if no caress starts in answer, the next Update sends the
        // cat walking again.
        walking_ = false;
        events.Raise(CatAsksCaress{});
        return;
    }
    // Checked after the caress, which needs no animation names.
    if (animationNames.empty()) return;
    auto* source = audioSource.Get();
    // A sound still playing is left to finish rather than restarted.
    if (source && !source->isPlaying() && source->clip) source->Play();
    const std::string& state =
        animationNames[std::uniform_int_distribution<std::size_t>(0, animationNames.size() - 1)(random_)];
    Play(state);
    if (auto* follower = path.Get()) follower->SetEnabled(false);
    isDoingAction = true;
    walking_ = false;
    actionEndsAt_ = Now() + actionSeconds;
    events.Raise(CatAction{state});
}

void CatModelController::Update() {
    ApplicationManager* app = app_.Get();
    if (app && (app->isAvatarChatting || app->isAvatarPuzzle)) {
        // walking_ is left as it was; the follower's disabled state is what makes Update resume
        // the walk afterwards.
        if (auto* follower = path.Get()) follower->SetEnabled(false);
        return;
    }
    // The action's clip ends and the walk resumes (its clip event calls WalkStarted).
    if (isDoingAction && actionEndsAt_ >= 0.0f && Now() >= actionEndsAt_) WalkStarted();
    // With no callback set, no caress is taken to be running.
    const bool caressed = isDoingCatCress && isDoingCatCress();
    if (isDoingAction || caressed) return;
    Play(walkState);
    if (!walking_ || (path && !path->enabled())) WalkStarted();
    if (Now() - last_event_time <= event_cycle) return;
    // Draws 0 to 9 and acts on 0 to 4, one time in two. The clock restarts either way, so a failed
    // draw waits another event_cycle.
    if (std::uniform_int_distribution<int>(0, 9)(random_) <= 4) DoRandomAction();
    last_event_time = Now();
}

}  // namespace lumi
