#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace lumi::engine {

template <typename T = void>
class RoutineOf;

// A resumable routine (C++20 coroutine) run by a component:
//   Routine Foo() { co_await WaitForSeconds(2); co_await NextFrame(); co_await Bar(); }
// A routine does nothing until it is started (Component::StartRoutine) or awaited by another
// routine, which then waits for it to end; an exception inside it travels to the awaiting
// routine like one from a plain call.
//
// A routine that yields a value is a RoutineOf<T>:
//   RoutineOf<bool> Probe() { co_await NextFrame(); co_return true; }
//   bool ok = co_await Probe();
// It can only be awaited: a component starts void routines alone, since nobody would be
// there to take the value.
using Routine = RoutineOf<void>;

namespace detail {

struct RoutinePromiseBase {
    std::exception_ptr exception;
    std::coroutine_handle<> continuation;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <typename Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> h) noexcept {
            auto next = h.promise().continuation;
            return next ? next : std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { exception = std::current_exception(); }
    void RethrowIfFailed() const {
        if (exception) std::rethrow_exception(exception);
    }
};

template <typename T>
struct RoutineResult : RoutinePromiseBase {
    std::optional<T> value;

    template <typename U = T>
    requires std::is_constructible_v<T, U&&>
    void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
    const T& Value() const {
        RethrowIfFailed();
        if (!value) throw std::logic_error("routine value read before the routine returned one");
        return *value;
    }
    T TakeValue() {
        RethrowIfFailed();
        if (!value) throw std::logic_error("routine value read before the routine returned one");
        return std::move(*value);
    }
};

template <>
struct RoutineResult<void> : RoutinePromiseBase {
    void return_void() const noexcept {}
    void Value() const { RethrowIfFailed(); }
    void TakeValue() const { RethrowIfFailed(); }
};

}  // namespace detail

template <typename T>
class RoutineOf {
    static_assert(std::is_void_v<T> || std::is_object_v<T>, "a routine yields void or a value, not a reference");

public:
    struct promise_type : detail::RoutineResult<T> {
        RoutineOf get_return_object() { return RoutineOf(std::coroutine_handle<promise_type>::from_promise(*this)); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    // Awaiting a routine starts it at once and resumes the awaiting one when it ends. An
    // awaited temporary hands its value over; a named routine keeps it and gives a copy.
    template <bool Take>
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept {
            child.promise().continuation = parent;
            return child;
        }
        T await_resume() const {
            if (!child) {
                if constexpr (std::is_void_v<T>)
                    return;
                else
                    throw std::logic_error("awaited an empty routine");
            }
            if constexpr (Take)
                return child.promise().TakeValue();
            else
                return child.promise().Value();
        }
    };

    RoutineOf() = default;
    explicit RoutineOf(Handle h) : handle_(h) {}
    RoutineOf(RoutineOf&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    RoutineOf& operator=(RoutineOf&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    RoutineOf(const RoutineOf&) = delete;
    RoutineOf& operator=(const RoutineOf&) = delete;
    ~RoutineOf() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    Handle handle() const { return handle_; }
    std::exception_ptr Exception() const { return handle_ ? handle_.promise().exception : nullptr; }

    Awaiter<true> operator co_await() && noexcept { return {handle_}; }
    Awaiter<false> operator co_await() & noexcept { return {handle_}; }

private:
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Names a started routine so it can be stopped; stays valid (and harmless) after it ended.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

}  // namespace lumi::engine
