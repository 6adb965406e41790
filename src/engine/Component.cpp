/*
 * Drives a component's lifecycle hooks through flags, so that Awake runs once and OnEnable and
 * OnDisable alternate however often they are asked for. Start is queued on the engine after
 * enabling, and routines are handed to the engine with this component as their owner.
 */
#include "engine/Component.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/GuardedCall.h"
#include "engine/Log.h"

namespace lumi::engine {

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && IsAlive();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Stored before DoEnable, which refuses to run while enabled_ is false.
    enabled_ = enabled;
    // Before Awake or under an inactive object only the flag changes, and no hook runs.
    if (!awoken_ || !gameObject_->activeInHierarchy()) return;
    if (enabled)
        DoEnable();
    else
        DoDisable();
}

void Component::DoAwake() {
    if (awoken_) return;
    awoken_ = true;
    GuardedCall(this, "Awake", [this] { Awake(); });
}

void Component::DoEnable() {
    if (enableCalled_ || !enabled_ || !awoken_ || !IsAlive()) return;
    // Set before the hook, so an OnEnable that disables its own component still gets its
    // OnDisable.
    enableCalled_ = true;
    GuardedCall(this, "OnEnable", [this] { OnEnable(); });
    // OnEnable may have destroyed the component, hence the second IsAlive check.
    if (!started_ && IsAlive()) Engine::Current().QueueStart(this);
}

void Component::DoDisable() {
    if (!enableCalled_) return;
    enableCalled_ = false;
    GuardedCall(this, "OnDisable", [this] { OnDisable(); });
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (!gameObject_ || !gameObject_->activeInHierarchy() || !IsAlive()) {
        Log::Warning("Routine not started: '" + (gameObject_ ? gameObject_->name : std::string("?")) +
                     "' is inactive or destroyed");
        return {};
    }
    return Engine::Current().Routines().Start(this, std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) { Engine::Current().Routines().Stop(this, handle); }

void Component::StopAllRoutines() { Engine::Current().Routines().StopAll(this); }

}  // namespace lumi::engine
