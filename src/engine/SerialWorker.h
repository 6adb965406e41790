#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lumi::engine {

// One worker thread that runs posted jobs one at a time, in the order they were posted.
// Results go back the way each user already hands them over (an AsyncOperation or a
// main-thread poster, both through the engine's MainThreadQueue); the worker itself only runs.
//
// A worker may spend its idle time in a wait of its own (an event loop such as curl's) instead
// of sleeping on the queue: `wait` is called whenever no job is queued and must return soon
// after `wake`, which Post and Stop call, even when `wake` came before `wait` started.
//
// Shutdown is bounded by the job that is running: Stop refuses new jobs, optionally interrupts
// the running one, lets it end and joins. Jobs still queued are not run; DropQueued (or the
// destructor) hands each to its `onDropped`, in order, on the calling thread.
class SerialWorker {
public:
    using Job = std::function<void()>;
    struct Idle {
        std::function<void()> wait;
        std::function<void()> wake;
    };

    SerialWorker();
    explicit SerialWorker(Idle idle);
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    // Any thread. False once stopping: the job is not kept and neither handler runs.
    bool Post(Job job, Job onDropped = {});
    // Any thread. Removes the jobs not yet started and runs their `onDropped` on this thread,
    // in order. Returns how many were removed.
    std::size_t DropQueued();
    // Not from the worker thread. `interrupt` runs after new jobs are refused and before the
    // join, to end a long job early. Later calls do nothing.
    void Stop(const std::function<void()>& interrupt = {});

    std::size_t Queued() const;

private:
    struct Entry {
        Job job;
        Job onDropped;
    };

    void Run();
    static void RunGuarded(const Job& job);

    Idle idle_;
    mutable std::mutex lock_;
    std::condition_variable queued_;
    std::deque<Entry> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace lumi::engine
