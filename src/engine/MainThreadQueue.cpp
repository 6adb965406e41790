/*
 * Collects callables from several threads under a mutex and runs them in posting order on the
 * thread that calls Drain.
 */
#include "engine/MainThreadQueue.h"

#include "engine/Log.h"

#include <exception>

namespace lumi::engine {

void MainThreadQueue::Post(std::function<void()> work) {
    std::lock_guard guard(lock_);
    pending_.push_back(std::move(work));
}

std::size_t MainThreadQueue::Drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard guard(lock_);
        // Swapping the list out lets the lock go before tasks run, so a task may call Post without
        // deadlock; its new work lands in pending_ for the next drain.
        batch.swap(pending_);
    }
    for (auto& work : batch) {
        try {
            work();
        } catch (const std::exception& e) {
            // One failed task does not stop the rest, and it still counts in the returned size.
            Log::Error(std::string("Main-thread task failed: ") + e.what());
        }
    }
    return batch.size();
}

MainThreadQueue::Poster MainThreadQueue::PosterFor(std::weak_ptr<MainThreadQueue> queue) {
    return [queue = std::move(queue)](std::function<void()> work) {
        // The shared pointer from lock() keeps the queue alive until Post has returned.
        if (auto target = queue.lock()) target->Post(std::move(work));
    };
}

std::size_t MainThreadQueue::Pending() const {
    std::lock_guard guard(lock_);
    return pending_.size();
}

}  // namespace lumi::engine
