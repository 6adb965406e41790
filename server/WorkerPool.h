#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace lumi::server {

// A fixed set of threads running jobs from a bounded queue. A full queue refuses the job at
// once, so the caller can answer "busy" instead of piling up work it cannot finish.
class WorkerPool {
public:
    using Job = std::function<void()>;

    WorkerPool(std::size_t threads, std::size_t maxQueued);
    ~WorkerPool();  // stops
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False when the queue is full or the pool is stopping; the job is then not run.
    bool Submit(Job job);
    // Runs the jobs already running to their end, drops the queued ones, joins. Idempotent.
    void Stop();

private:
    void Run();

    std::size_t maxQueued;
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> queue;
    bool stopping = false;
    std::vector<std::thread> threads;
};

}  // namespace lumi::server
