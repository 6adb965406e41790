#include "engine/SerialWorker.h"

#include "engine/Log.h"

#include <exception>
#include <string>
#include <utility>

namespace lumi::engine {

SerialWorker::SerialWorker() : SerialWorker(Idle{}) {}

SerialWorker::SerialWorker(Idle idle) : idle_(std::move(idle)) {
    thread_ = std::thread([this] { Run(); });
}

SerialWorker::~SerialWorker() {
    Stop();
    DropQueued();
}

bool SerialWorker::Post(Job job, Job onDropped) {
    {
        std::lock_guard guard(lock_);
        if (stopping_) return false;
        jobs_.push_back(Entry{std::move(job), std::move(onDropped)});
    }
    queued_.notify_one();
    if (idle_.wake) idle_.wake();
    return true;
}

std::size_t SerialWorker::DropQueued() {
    std::deque<Entry> dropped;
    {
        std::lock_guard guard(lock_);
        dropped.swap(jobs_);
    }
    for (auto& entry : dropped)
        if (entry.onDropped) RunGuarded(entry.onDropped);
    return dropped.size();
}

void SerialWorker::Stop(const std::function<void()>& interrupt) {
    {
        std::lock_guard guard(lock_);
        if (stopping_) return;
        stopping_ = true;
    }
    if (interrupt) interrupt();
    queued_.notify_all();
    if (idle_.wake) idle_.wake();
    if (thread_.joinable()) thread_.join();
}

std::size_t SerialWorker::Queued() const {
    std::lock_guard guard(lock_);
    return jobs_.size();
}

void SerialWorker::Run() {
    for (;;) {
        std::unique_lock guard(lock_);
        if (!idle_.wait) queued_.wait(guard, [this] { return stopping_ || !jobs_.empty(); });
        // Only the jobs queued now run before the next idle wait, so a steady stream of posts
        // cannot starve the user's own loop.
        std::size_t round = jobs_.size();
        while (!stopping_ && round-- > 0 && !jobs_.empty()) {
            Entry entry = std::move(jobs_.front());
            jobs_.pop_front();
            guard.unlock();
            RunGuarded(entry.job);
            entry = {};  // captured state goes before the next job starts
            guard.lock();
        }
        if (stopping_) return;
        if (idle_.wait) {
            guard.unlock();
            idle_.wait();
        }
    }
}

void SerialWorker::RunGuarded(const Job& job) {
    // A job that throws must not end the thread (and with it the process).
    try {
        job();
    } catch (const std::exception& e) {
        Log::Error(std::string("Worker job failed: ") + e.what());
    } catch (...) {
        Log::Error("Worker job failed: unknown exception");
    }
}

}  // namespace lumi::engine
