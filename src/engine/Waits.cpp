/*
 * Suspends coroutines by handing their handle to RoutineScheduler with what they wait for. Since
 * await_ready is false for every wait here, even zero seconds or a condition that already holds
 * suspends the routine.
 */
#include "engine/Waits.h"

#include "engine/Engine.h"

namespace lumi::engine {

void WaitForSeconds::await_suspend(std::coroutine_handle<> h) const {
    // The deadline is absolute: 1.5 seconds awaited at time 12 ends at 13.5.
    RoutineScheduler::Suspend(h, {RoutineWait::Kind::ScaledTime, Engine::Current().Time().time + seconds});
}

void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<> h) const {
    RoutineScheduler::Suspend(h,
                              {RoutineWait::Kind::RealTime, Engine::Current().Time().realtimeSinceStartup + seconds});
}

void NextFrame::await_suspend(std::coroutine_handle<> h) const {
    RoutineScheduler::Suspend(h, {RoutineWait::Kind::NextFrame, 0.0});
}

// The condition is moved out, so a wait object serves for one await.
void WaitUntil::await_suspend(std::coroutine_handle<> h) { RoutineScheduler::SuspendUntil(h, std::move(condition)); }

void WaitWhile::await_suspend(std::coroutine_handle<> h) {
    RoutineScheduler::SuspendUntil(h, [c = std::move(condition)] { return !c(); });
}

}  // namespace lumi::engine
