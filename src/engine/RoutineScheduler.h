#pragma once

#include "engine/Routine.h"

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lumi::engine {

class Component;

// What a suspended routine waits for. All waits resume at the earliest on the frame after
// the one in which they were made, so a zero-second wait never runs within the same call.
struct RoutineWait {
    enum class Kind { NextFrame, ScaledTime, RealTime, Condition };
    Kind kind = Kind::NextFrame;
    double until = 0.0;
};

// Runs every started routine: owns their frames, resumes the innermost waiting routine of
// each when its wait is over, ends them with their component.
class RoutineScheduler {
public:
    RoutineScheduler();
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(Component* owner, const RoutineHandle& handle);
    void StopAll(Component* owner);
    // The frame now running; waits made during it resume on a later frame.
    void SetFrame(std::uint64_t frame) { frame_ = frame; }
    // One pass of the frame's routine step.
    void ResumeReady(double time, double realtime);
    // Destroys the frames of ended and stopped routines that are not executing.
    void Purge();
    std::size_t RunningCount() const;
    bool IsRunning(const RoutineHandle& handle) const;

    // Called by the wait awaitables from inside a resumed routine.
    static void Suspend(std::coroutine_handle<> leaf, RoutineWait wait);
    static void SuspendUntil(std::coroutine_handle<> leaf, std::function<bool()> condition);

private:
    struct Record;
    void Run(Record& record);
    bool Ready(const Record& record, double time, double realtime) const;
    void Finish(Record& record);

    std::vector<std::unique_ptr<Record>> records_;
    std::uint64_t nextId_ = 1;
    bool anyStopped_ = false;
    std::uint64_t frame_ = 0;
};

}  // namespace lumi::engine
