#pragma once

#include "engine/AsyncOperation.h"
#include "engine/Engine.h"

#include <chrono>
#include <thread>

namespace lumi::platform::testing {

// Steps the engine until the operation has landed, or the deadline passes (no sleeping: the
// network thread is what we wait on, and the frame loop keeps turning meanwhile).
template <typename T>
bool StepUntilDone(engine::Engine& engine, const engine::AsyncOperation<T>& operation,
                   std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!operation.IsDone() && std::chrono::steady_clock::now() < deadline) {
        engine.Step(1.0f / 60);
        std::this_thread::yield();
    }
    return operation.IsDone();
}

// Spins until work is waiting in the engine's main-thread queue, without running it.
inline bool WaitForPosted(engine::Engine& engine, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (engine.MainThread()->Pending() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    return engine.MainThread()->Pending() > 0;
}

}  // namespace lumi::platform::testing
