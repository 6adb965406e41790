#pragma once

#include "engine/MainThreadQueue.h"
#include "engine/RoutineScheduler.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lumi::engine {

// A result that a worker thread delivers to the main thread. A routine awaits it with
// `T value = co_await operation;` (rethrowing a failure); completion, from any thread, is
// handed to the main-thread queue, so the value lands between frames.
template <typename T>
class AsyncOperation {
    struct State {
        std::weak_ptr<MainThreadQueue> queue;
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };

public:
    explicit AsyncOperation(std::weak_ptr<MainThreadQueue> queue) : state_(std::make_shared<State>()) {
        state_->queue = std::move(queue);
    }

    bool IsDone() const { return state_->done; }
    const T& Result() const {
        if (state_->error) std::rethrow_exception(state_->error);
        if (!state_->value) throw std::logic_error("AsyncOperation result read before completion");
        return *state_->value;
    }

    // Any thread. If the engine is gone the result is dropped.
    void Complete(T value) const {
        Deliver([state = state_, v = std::move(value)]() mutable {
            state->value = std::move(v);
            state->done = true;
        });
    }
    void Fail(std::exception_ptr error) const {
        Deliver([state = state_, error] {
            state->error = error;
            state->done = true;
        });
    }

    bool await_ready() const noexcept { return state_->done; }
    void await_suspend(std::coroutine_handle<> h) const {
        RoutineScheduler::SuspendUntil(h, [state = state_] { return state->done; });
    }
    T await_resume() const { return Result(); }

private:
    void Deliver(std::function<void()> work) const {
        if (auto queue = state_->queue.lock()) queue->Post(std::move(work));
    }
    std::shared_ptr<State> state_;
};

}  // namespace lumi::engine
