/*
 * Moves one ladybug through three states: flying towards a target, standing on a landing spot, and
 * dead, which means leaving for good. Update() drives it each frame: FlyFrame() moves it,
 * StandingCheck() decides whether a standing one takes off, and a timer removes a dead one. The
 * generator chooses its targets and decides whether a catch counts, so DeadBug() asks it first and
 * pays only on a yes. Dead is final: Fly(), DeadBug() and SendOff() all do nothing after it.
 */
#include "house/LadyBugController.h"

#include "conversation/ChatGemReward.h"
#include "conversation/UIChatController.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "house/HouseWorldEvents.h"
#include "house/LadyBugGen.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <random>

namespace lumi {

namespace {
float Now() { return static_cast<float>(engine::Engine::Current().Time().time); }
}  // namespace

void LadyBugController::Start() {
    // Looked up only when unset. With several "Player" colliders the last one found is kept; with
    // none, nobody's nearness counts in StandingCheck().
    if (!playerObject)
        for (auto* collider : engine::Engine::Current().FindObjectsOfType<engine::Collider>())
            if (collider->gameObject()->tag == "Player") playerObject = collider->gameObject();
    lastStandingUpdate = Now();
    // Touching anything on the way to a spot that is not for landing turns it elsewhere.
    if (auto* collider = gameObject()->GetComponent<engine::Collider>())
        collider->onContact = [this](engine::Collider&) {
            LadyBugGen* gen = generator.Get();
            // The current target is left out of the draw, so it turns to another spot as long as
            // there is one.
            if (!gen || currentStatues != Bug_Statues::flying || gen->isLandingPosition(targetPosition.Get())) return;
            Fly(gen->GetNextFlyPos(targetPosition.Get(), false));
        };
}

void LadyBugController::Fly(engine::GameObject* target) {
    if (currentStatues == Bug_Statues::dead) return;
    // Read before the state changes: BugTookOff is for leaving a spot, not for a change of target
    // in mid-flight.
    const bool wasStanding = currentStatues == Bug_Statues::standing;
    targetPosition = target;
    currentStatues = Bug_Statues::flying;
    if (auto* animator = bugAnimator.Get()) animator->Play("TakeOff", 0);
    if (wasStanding) engine::Engine::Current().Events().Raise(BugTookOff{gameObject()->name});
}

// Callers must rule out a dead ladybug first: a second call would double the speeds again and put
// off the removal. Doubling both speeds leaves the turning radius in FlyFrame() as it was.
void LadyBugController::Leave() {
    currentStatues = Bug_Statues::dead;
    turnSpeed *= 2.0f;
    movingSpeed *= 2.0f;
    LadyBugGen* gen = generator.Get();
    targetPosition = gen ? gen->GetFlyAwayPos() : nullptr;
    if (auto* animator = bugAnimator.Get()) animator->Play("TakeOff", 0);
    // No longer tappable, nor in anyone's way.
    if (auto* collider = gameObject()->GetComponent<engine::Collider>()) collider->SetEnabled(false);
    removeAt_ = Now() + kRemoveAfter;
}

void LadyBugController::DeadBug() {
    LadyBugGen* gen = generator.Get();
    // BugDeath() takes this ladybug off the list before it sends the others off, so Leave() runs
    // once for it. On false nothing changes and it flies on.
    if (currentStatues == Bug_Statues::dead || !gen || !gen->BugDeath(*this)) return;
    Leave();
    // Read after BugDeath(), so this catch is included: the first of a window reports 1.
    const int count = gen->daybugCount;
    engine::Engine::Current().Events().Raise(BugCaught{gameObject()->name, bonus_gem_count, count, gen->Cap()});
    // Paid as a reply's gems are: stored, then announced, flying in the chat panel if it is open.
    if (auto* panel = UIChatController::instance())
        panel->IncreateChatReward(bonus_gem_count);
    else
        ChatGemReward::CreditWithoutFlight(bonus_gem_count);
}

void LadyBugController::SendOff() {
    if (currentStatues == Bug_Statues::dead) return;
    if (LadyBugGen* gen = generator.Get()) gen->Forget(*this);
    Leave();
}

bool LadyBugController::StandingCheck(float draw) {
    if (engine::GameObject* player = playerObject.Get()) {
        const glm::vec3 a = transform().position(), b = player->transform().position();
        const float d = glm::length(glm::vec2(a.x - b.x, a.z - b.z));
        if (d < 3.0f) bug_surprise_percentage += 100.0f - 10.0f * (3.0f - d) * (3.0f - d);
    }
    // Even with nobody near, about 1 check in 20 takes off: a draw of 4.9 does, 5.0 stays. At one
    // check each 0.3 s that is some 6 s of standing on average.
    bug_surprise_percentage = std::max(bug_surprise_percentage, 5.0f);
    if (draw >= bug_surprise_percentage) return false;
    // Only spots in the air are drawn, so it doesn't go straight from one landing spot to another.
    if (LadyBugGen* gen = generator.Get()) Fly(gen->GetNextFlyPos(nullptr, true));
    return true;
}

void LadyBugController::FlyFrame(float dt) {
    engine::GameObject* target = targetPosition.Get();
    if (!target) return;
    auto& self = transform();
    const glm::vec3 to = target->transform().position() - self.position();
    const float distance = glm::length(to);
    if (distance < kArrival) {
        // One that has reached the fly-away spot waits there until Update() removes it.
        if (currentStatues == Bug_Statues::dead) return;
        LadyBugGen* gen = generator.Get();
        if (gen && gen->isLandingPosition(target)) {
            // It sits on the spot itself, not short of it, so Lumi's distance is the spot's.
            self.SetPosition(target->transform().position());
            currentStatues = Bug_Statues::standing;
            if (auto* animator = bugAnimator.Get()) animator->Play("Landing", 0);
            bug_surprise_percentage = 5.0f;
            engine::Engine::Current().Events().Raise(BugLanded{gameObject()->name, target->name});
        } else if (gen) {
            // A spot in the air is only a waypoint; the next target may be a landing spot.
            Fly(gen->GetNextFlyPos(target, false));
        }
        return;
    }
    // quatLookAt() points the -Z axis along its direction, so the negated one turns +Z to the
    // target. The arrival check above keeps distance from being zero here.
    const glm::quat look = glm::quatLookAt(-to / distance, glm::vec3(0.0f, 1.0f, 0.0f));
    // Within its turning circle it heads straight in, so a flight never circles its spot.
    const float turningRadius = movingSpeed / std::max(turnSpeed, 1e-3f);
    // With both speeds at 5 the radius is 1: from farther away it turns by a share of the angle
    // each frame, 5 * 0.016 = 0.08 at 16 ms. The clamp keeps a long frame from turning past the
    // target.
    glm::quat turned = distance < turningRadius ? look
                                                : glm::slerp(self.rotation(), look, std::clamp(turnSpeed * dt, 0.0f, 1.0f));
    self.SetRotation(turned);
    // Capped at the distance left, so a long frame can't carry it beyond the spot.
    const float step = std::min(movingSpeed * dt, distance);
    self.SetPosition(self.position() + self.forward() * step);
}

void LadyBugController::Update() {
    const float dt = engine::Engine::Current().Time().deltaTime;
    if (currentStatues == Bug_Statues::dead && removeAt_ >= 0.0f && Now() >= removeAt_) {
        // Back to "no removal due", so BugGone is raised once even if another update comes before
        // the object is gone.
        removeAt_ = -1.0f;
        engine::Engine::Current().Events().Raise(BugGone{gameObject()->name});
        engine::Object::Destroy(gameObject());
        return;
    }
    if (currentStatues == Bug_Statues::standing) {
        // The time of the last check isn't reset on landing, so after a longer flight the first
        // check comes with the next update.
        if (Now() - lastStandingUpdate < UpdateStandingCycle) return;
        lastStandingUpdate = Now();
        LadyBugGen* gen = generator.Get();
        std::uniform_real_distribution<float> draw(0.0f, 100.0f);
        StandingCheck(gen ? draw(gen->random()) : 100.0f);
        return;
    }
    FlyFrame(dt);
}

}  // namespace lumi
