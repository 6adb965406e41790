#pragma once

#include "engine/Component.h"

#include <functional>

namespace lumi {

// Runs a task once after a delay, on a routine owned by the owner: if the owner is destroyed
// or deactivated first, the task never runs.
class Timer {
public:
    using Task = std::function<void()>;

    // Waits `delay` seconds of scaled time (never running the task inside this call, even
    // for 0), then runs the task.
    static void Schedule(engine::Component* owner, float delay, Task task);
};

}  // namespace lumi
