/*
 * Runs the ladybug population: Update() tries a spawn each cycle, a tap is passed to the ladybug
 * it names, and BugDeath() counts the catch against the window's cap. The count and the window's
 * start are stored, so Start() can carry a window on or open a new one. A ladybug calls back here
 * for its next spot, for leave to be caught and to be forgotten. currentLadyBugList and
 * curbugCount must change together, as the count limits the spawns.
 */
#include "house/LadyBugGen.h"

#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "house/HouseWorldEvents.h"
#include "house/LadyBugController.h"
#include "house/ObjectTapped.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <numbers>

namespace lumi {

namespace {
struct CurrentGen {
    engine::Ref<LadyBugGen> gen;
};
}  // namespace

LadyBugGen* LadyBugGen::Instance() { return engine::Engine::Current().RunState<CurrentGen>().gen.Get(); }

void LadyBugGen::Awake() {
    // The last one to wake is the one Instance() returns.
    engine::Engine::Current().RunState<CurrentGen>().gen = this;
    // The tap routing names the ladybug it hit; the one of that name answers.
    taps_ = engine::Engine::Current().Events().Subscribe<ObjectTapped>([this](const ObjectTapped& tap) {
        if (tap.tag != "LadyBug") return;
        // DeadBug() takes the ladybug off this very list, so the loop must return right after the
        // call and not step on.
        for (const auto& bug : currentLadyBugList)
            if (LadyBugController* b = bug.Get(); b && b->gameObject()->name == tap.name) return b->DeadBug();
    });
}

void LadyBugGen::StartWindow() {
    auto& services = platform::Services::Current();
    windowStart_ = platform::LocalDateTime::Now();
    // Written in the same culture that Start() parses it with.
    services.store->SetPlayerData(kWindowKey, windowStart_.Format(services.culture));
}

void LadyBugGen::Start() {
    auto& services = platform::Services::Current();
    auto& store = *services.store;
    // A negative stored count would allow more catches than the cap, so it is raised to 0.
    daybugCount = std::max(0, store.GetPlayerDataInt(kCountKey));
    // Counted from now, so the first spawn attempt comes a full cycle after the start.
    lastGenTime = static_cast<float>(engine::Engine::Current().Time().time);
    const std::string stored = store.GetPlayerDataString(kWindowKey);
    const auto now = platform::LocalDateTime::Now();
    if (stored.empty()) {
        // The stored count is kept here, as it is for a window that lies in the future.
        StartWindow();
    } else if (auto parsed = platform::LocalDateTime::ParseStored(kWindowKey, stored, services.culture)) {
        windowStart_ = *parsed;
        if (windowStart_ > now) {
            // A clock set back: the window starts now rather than never ending.
            engine::Log::Warning("BugGenResetTime lies in the future; the ladybug window starts now");
            StartWindow();
        }
    } else {
        engine::Log::Warning("BugGenResetTime \"" + stored + "\" cannot be read; a new ladybug window starts now");
        // One second more than a full window back (86401 s), so the check below finds it over and
        // clears the count as well.
        windowStart_ = now.AddSeconds(-static_cast<std::int64_t>(kWindowMinutes) * 60 - 1);
    }
    // A window is over once more than 1440 * 60 = 86400 seconds have passed; at exactly 86400 it
    // still runs.
    if (now.LocalSeconds() - windowStart_.LocalSeconds() > static_cast<std::int64_t>(kWindowMinutes) * 60) {
        daybugCount = 0;
        store.SetPlayerData(kCountKey, 0);
        StartWindow();
    }
    // Each spot faces its own way: a full turn about the vertical.
    std::uniform_real_distribution<float> turn(0.0f, 2.0f * std::numbers::pi_v<float>);
    for (const auto& spot : FlyPosList)
        if (engine::GameObject* s = spot.Get())
            s->transform().localRotation = glm::angleAxis(turn(random_), glm::vec3(0.0f, 1.0f, 0.0f));
}

void LadyBugGen::Update() {
    const float now = static_cast<float>(engine::Engine::Current().Time().time);
    if (now - lastGenTime <= Bug_Generating_Cycle) return;
    Spawn();
    // Set even when Spawn() made none, so a refused attempt is tried again only after another
    // cycle.
    lastGenTime = now;
}

LadyBugController* LadyBugGen::Spawn() {
    // At most two are about at once, and none comes when no catch is left to make. With MaxLadyBug
    // at 6 the cap is 7 catches.
    if (curbugCount > 1 || !CanCatch()) return nullptr;
    engine::GameObject* spot = GetNextFlyPos(nullptr, true);
    if (!spot) return nullptr;
    // 0 and 1 out of 0 to 9: two in ten are gold.
    const bool gold = std::uniform_int_distribution<int>(0, 9)(random_) < 2;
    engine::GameObject* pattern = (gold ? Gold_LadyBugTemplate : LadyBugTemplate).Get();
    const std::string kind = pattern ? pattern->name : (gold ? "GoldLadyBug" : "LadyBug");
    // The running number keeps names apart ("LadyBug-1", "GoldLadyBug-2"), which the tap lookup in
    // Awake() relies on.
    auto* object = engine::GameObject::Create(kind + "-" + std::to_string(++spawned_));
    object->tag = "LadyBug";
    object->transform().SetParent(&transform(), false);
    object->transform().SetPosition(spot->transform().position());
    auto* bug = object->AddComponent<LadyBugController>();
    bug->generator = this;
    if (pattern) {
        object->layer = pattern->layer;
        if (auto* shape = pattern->GetComponent<engine::Collider>()) {
            auto* collider = object->AddComponent<engine::Collider>();
            collider->shape = shape->shape;
            collider->center = shape->center;
            collider->radius = shape->radius;
            collider->halfExtents = shape->halfExtents;
            collider->moves = true;
            collider->ShapeChanged();
        }
        // The template's own controller serves as the settings for its kind; without one the
        // defaults stand.
        if (auto* template_ = pattern->GetComponent<LadyBugController>()) {
            bug->bonus_gem_count = template_->bonus_gem_count;
            bug->turnSpeed = template_->turnSpeed;
            bug->movingSpeed = template_->movingSpeed;
            bug->UpdateStandingCycle = template_->UpdateStandingCycle;
        }
    }
    if (dress) dress(*object, kind);
    engine::Engine::Current().Events().Raise(BugSpawned{object->name, spot->name});
    // Leaves for a different spot in the air if there is one. A new ladybug already counts as
    // flying, so this raises no BugTookOff.
    bug->Fly(GetNextFlyPos(spot, true));
    currentLadyBugList.push_back(bug);
    ++curbugCount;
    return bug;
}

engine::GameObject* LadyBugGen::GetNextFlyPos(engine::GameObject* currentPos, bool onlyFlyPos) {
    std::vector<engine::GameObject*> choices;
    for (const auto& spot : FlyPosList) {
        engine::GameObject* s = spot.Get();
        if (!s || s == currentPos || (onlyFlyPos && isLandingPosition(s))) continue;
        choices.push_back(s);
    }
    // With no other spot the current one is returned, which is null when the caller passed none.
    if (choices.empty()) return currentPos;
    return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random_)];
}

bool LadyBugGen::isLandingPosition(engine::GameObject* pos) const {
    return pos && LandPosParent.Get() && pos->transform().parent() == &LandPosParent->transform();
}

void LadyBugGen::Forget(LadyBugController& bug) {
    const auto before = currentLadyBugList.size();
    // References to ladybugs that no longer exist are cleared out along the way.
    std::erase_if(currentLadyBugList, [&](const engine::Ref<LadyBugController>& b) { return !b || b.Get() == &bug; });
    if (currentLadyBugList.size() < before) curbugCount = std::max(0, curbugCount - 1);
}

bool LadyBugGen::BugDeath(LadyBugController& bug) {
    if (!CanCatch()) return false;
    Forget(bug);
    // Counted before the second CanCatch(), so the catch that reaches the cap is the one that
    // sends the others off.
    ++daybugCount;
    platform::Services::Current().store->SetPlayerData(kCountKey, daybugCount);
    // The window's last paid catch sends the others off unpaid.
    if (!CanCatch()) {
        // A copy, because each SendOff() calls Forget(), which erases from the list itself.
        const auto others = currentLadyBugList;
        for (const auto& other : others)
            if (LadyBugController* o = other.Get()) o->SendOff();
    }
    return true;
}

}  // namespace lumi
