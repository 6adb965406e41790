/*
 * Threads started by the constructor loop in Run, taking jobs oldest first from a deque that
 * Submit fills, with one mutex guarding the deque and the stopping flag. Stop sets the flag, wakes
 * the threads and joins them. The destructor goes through Stop as well.
 */
#include "WorkerPool.h"

namespace lumi::server {

WorkerPool::WorkerPool(std::size_t threadCount, std::size_t maxQueued) : maxQueued(maxQueued) {
    for (std::size_t i = 0; i < (threadCount == 0 ? 1 : threadCount); ++i) threads.emplace_back([this] { Run(); });
}

WorkerPool::~WorkerPool() { Stop(); }

bool WorkerPool::Submit(Job job) {
    {
        std::lock_guard lock(mutex);
        if (stopping || queue.size() >= maxQueued) return false;
        queue.push_back(std::move(job));
    }
    ready.notify_one();
    return true;
}

void WorkerPool::Stop() {
    // Declared outside the locked block, so the dropped jobs are destroyed after the mutex is
    // released.
    std::deque<Job> dropped;
    {
        std::lock_guard lock(mutex);
        if (stopping && threads.empty()) return;
        stopping = true;
        dropped.swap(queue);
    }
    ready.notify_all();
    for (auto& thread : threads)
        if (thread.joinable()) thread.join();
    threads.clear();
}

void WorkerPool::Run() {
    while (true) {
        Job job;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [this] { return stopping || !queue.empty(); });
            // Tested before the queue, so a stopping pool starts no further job.
            if (stopping) return;
            job = std::move(queue.front());
            queue.pop_front();
        }
        // Runs unlocked, so other threads can take jobs and Submit can add them meanwhile.
        job();
    }
}

}  // namespace lumi::server
