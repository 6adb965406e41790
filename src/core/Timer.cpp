/*
 * Starts a coroutine on the owner that waits and then calls the task; without an owner the task is
 * dropped.
 */
#include "core/Timer.h"

#include "engine/Waits.h"

namespace lumi {

namespace {
engine::Routine RunAfter(float delay, Timer::Task task) {
    co_await engine::WaitForSeconds(delay);
    task();
}
}  // namespace

void Timer::Schedule(engine::Component* owner, float delay, Task task) {
    if (!owner) return;
    owner->StartRoutine(RunAfter(delay, std::move(task)));
}

}  // namespace lumi
