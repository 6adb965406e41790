/*
 * Checks a worker that runs posted jobs one after another on its own thread, including how it
 * stops, drops queued jobs, survives exceptions and idles in a caller's loop. Gates hold a job at
 * a known point, so the tests depend on order rather than on sleeps. Results travel back through a
 * MainThreadQueue, and nothing arrives until the test thread drains it. Objects that jobs capture
 * by reference are declared before the worker, so they are destroyed after it.
 */
#include "engine/CaptureLogSink.h"
#include "engine/Log.h"
#include "engine/MainThreadQueue.h"
#include "engine/SerialWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace lumi::engine {
namespace {

using namespace std::chrono_literals;
// Reached only when something has gone wrong, so it can be generous without slowing a passing run.
constexpr auto kDeadline = 10s;

// A latch a job waits on, with a deadline so a fault fails the test instead of hanging it.
class Gate {
public:
    // The flag changes under the lock, so a waiter cannot check it, miss the change and then sleep
    // through the notification.
    void Open() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        signal_.notify_all();
    }
    // Returns true at once if the gate is already open, and false if it is still shut at the
    // deadline. The predicate also absorbs spurious wake-ups.
    bool Wait() {
        std::unique_lock guard(lock_);
        return signal_.wait_for(guard, kDeadline, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable signal_;
    bool open_ = false;
};

// Drains the main-thread queue until `done` holds or the deadline passes.
template <typename Done>
bool DrainUntil(MainThreadQueue& queue, Done done) {
    // The steady clock does not jump when the system time is adjusted.
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        queue.Drain();
        std::this_thread::yield();
    }
    // Asks again instead of assuming a timeout, because the last Drain may have completed the work
    // just as time ran out.
    return done();
}

TEST(SerialWorkerTest, RunsJobsInOrderOnOneThreadAndHandsResultsToTheMainThread) {
    auto queue = std::make_shared<MainThreadQueue>();
    const auto post = MainThreadQueue::PosterFor(queue);
    std::vector<int> delivered;  // main thread only
    std::set<std::thread::id> threads;
    std::mutex threadsLock;
    {
        // The block destroys the worker before `threads` is read without its lock.
        SerialWorker worker;
        for (int i = 0; i < 50; ++i) {
            ASSERT_TRUE(worker.Post([&, i] {
                {
                    std::lock_guard guard(threadsLock);
                    threads.insert(std::this_thread::get_id());
                }
                // Names its captures because this callback runs later on the test thread, when the
                // job's own closure, and the `i` inside it, may be gone.
                post([&delivered, i] { delivered.push_back(i); });
            }));
        }
        ASSERT_TRUE(DrainUntil(*queue, [&] { return delivered.size() == 50; }));
    }
    for (int i = 0; i < 50; ++i) EXPECT_EQ(delivered[i], i);
    ASSERT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
}

TEST(SerialWorkerTest, StopInterruptsTheRunningJobAndDropsTheQueueInOrder) {
    Gate started, interrupted;
    std::vector<std::string> events;  // written by the job before Stop returns, then read here
    std::mutex eventsLock;
    // Locked because the running job and the drop callbacks may write from different threads.
    auto note = [&](const std::string& what) {
        std::lock_guard guard(eventsLock);
        events.push_back(what);
    };
    const auto caller = std::this_thread::get_id();
    SerialWorker worker;
    worker.Post([&] {
        started.Open();
        // Blocks until Stop's callback opens the gate, and the result of the wait decides which
        // event is recorded.
        note(interrupted.Wait() ? "running job interrupted" : "running job never interrupted");
    });
    for (int i = 1; i <= 3; ++i)
        worker.Post(
            [&, i] { note("ran " + std::to_string(i)); },
            [&, i] {
                note("dropped " + std::to_string(i) + (std::this_thread::get_id() == caller ? " here" : " elsewhere"));
            });
    // Once the first job is running it no longer counts as queued, so exactly three remain.
    ASSERT_TRUE(started.Wait());
    EXPECT_EQ(worker.Queued(), 3u);
    // The callback is what releases the blocked job. Without it the job would sit out its
    // ten-second wait and record that it was never interrupted.
    worker.Stop([&] { interrupted.Open(); });
    // A refused job is neither run nor dropped: neither of its notes appears in the events below.
    EXPECT_FALSE(worker.Post([&] { note("ran late"); }, [&] { note("dropped late"); }));
    // Stop left the three jobs queued. Their drop callbacks run here, on the calling thread and in
    // posting order.
    EXPECT_EQ(worker.DropQueued(), 3u);
    worker.Stop();  // again: nothing more
    EXPECT_EQ(events, (std::vector<std::string>{"running job interrupted", "dropped 1 here", "dropped 2 here",
                                                "dropped 3 here"}));
}

TEST(SerialWorkerTest, DestructionDropsWhatIsStillQueued) {
    Gate started, release;
    // Needs no lock: the test reads it while the job is still queued, and again after the
    // destructor has finished.
    int dropped = 0;
    {
        SerialWorker worker;
        worker.Post([&] {
            started.Open();
            release.Wait();
        });
        worker.Post([] { ADD_FAILURE() << "a queued job ran after the worker stopped"; }, [&] { ++dropped; });
        ASSERT_TRUE(started.Wait());
        worker.Stop([&] { release.Open(); });
        EXPECT_EQ(dropped, 0);  // left for whoever holds the worker, here its destructor
    }
    EXPECT_EQ(dropped, 1);
}

TEST(SerialWorkerTest, DropQueuedWhileRunningKeepsTheWorkerGoing) {
    auto queue = std::make_shared<MainThreadQueue>();
    const auto post = MainThreadQueue::PosterFor(queue);
    Gate started, release;
    std::vector<std::string> got;
    SerialWorker worker;
    worker.Post([&] {
        started.Open();
        release.Wait();
        post([&] { got.push_back("first"); });
    });
    // Posted without a drop callback, yet it still counts in DropQueued's result.
    worker.Post([&] { post([&] { got.push_back("cancelled"); }); });
    ASSERT_TRUE(started.Wait());
    EXPECT_EQ(worker.DropQueued(), 1u);
    worker.Post([&] { post([&] { got.push_back("after"); }); });
    release.Open();
    // Had the cancelled job survived, it would have run before the later one, so the first two
    // results would differ from the expected pair.
    ASSERT_TRUE(DrainUntil(*queue, [&] { return got.size() == 2; }));
    EXPECT_EQ(got, (std::vector<std::string>{"first", "after"}));
}

TEST(SerialWorkerTest, AThrowingJobIsLoggedAndTheNextOneRuns) {
    auto sink = std::make_shared<CaptureLogSink>();
    Log::AddSink(sink);
    Gate next;
    {
        SerialWorker worker;
        worker.Post([] { throw std::runtime_error("disk on fire"); });
        // Opens only if the thread outlived the exception of the job before it.
        worker.Post([&] { next.Open(); });
        EXPECT_TRUE(next.Wait());
    }
    // The sink list is reached through static calls, so a sink left in it would go on collecting
    // lines from later tests.
    Log::RemoveSink(sink);
    EXPECT_EQ(sink->Count(LogLevel::Error, "Worker job failed: disk on fire"), 1);
}

// An event loop of the user's own, standing in for curl's poll: it sleeps until woken, and a
// wake that comes before the sleep is not lost.
class FakeLoop {
public:
    void Wait() {
        std::unique_lock guard(lock_);
        ++waits_;
        signal_.wait_for(guard, kDeadline, [this] { return woken_; });
        // Uses up the wake under the same lock, so one wake ends one wait. Several wakes before a
        // wait collapse into a single one.
        woken_ = false;
    }
    void Wake() {
        {
            std::lock_guard guard(lock_);
            woken_ = true;
        }
        signal_.notify_all();
    }
    int Waits() {
        std::lock_guard guard(lock_);
        return waits_;
    }

private:
    std::mutex lock_;
    std::condition_variable signal_;
    bool woken_ = false;
    int waits_ = 0;
};

TEST(SerialWorkerTest, IdleTimeIsSpentInTheUsersLoopAndPostsWakeIt) {
    FakeLoop loop;
    Gate first, second;
    const auto began = std::chrono::steady_clock::now();
    {
        // The first callback is where the worker sleeps when it has no job, and the second is how
        // a post or a stop gets it out again.
        SerialWorker worker(SerialWorker::Idle{[&] { loop.Wait(); }, [&] { loop.Wake(); }});
        worker.Post([&] { first.Open(); });
        ASSERT_TRUE(first.Wait());
        // Posted only after the first job has run, so the worker may already be asleep in the loop
        // and need waking.
        worker.Post([&] { second.Open(); });
        ASSERT_TRUE(second.Wait());
    }  // Stop wakes the loop, so destruction does not sit out a wait
    EXPECT_GE(loop.Waits(), 1);
    // Not a speed target: a lost wake-up would cost the full ten-second deadline per wait.
    EXPECT_LT(std::chrono::steady_clock::now() - began, kDeadline);
}

}  // namespace
}  // namespace lumi::engine
