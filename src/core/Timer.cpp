#include "core/Timer.h"

#include "engine/Waits.h"

namespace lumi {

engine::Component* Timer::behaviour = nullptr;

namespace {
engine::Routine RunAfter(float delay, Timer::Task task) {
    co_await engine::WaitForSeconds(delay);
    task();
}
}  // namespace

void Timer::Schedule(engine::Component* owner, float delay, Task task) {
    behaviour = owner;
    if (!owner) return;
    owner->StartRoutine(RunAfter(delay, std::move(task)));
}

}  // namespace lumi
