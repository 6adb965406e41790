#include "app/StopSignals.h"

#include "engine/Log.h"

#include <pthread.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

namespace lumi {

namespace {
std::atomic<bool> requested{false};
std::atomic<int> caught{0};
pthread_t mainThread;

struct Watchdog {
    std::mutex lock;
    std::condition_variable changed;
    bool quitting = false;
    bool finished = false;
    std::thread thread;
};
Watchdog& TheWatchdog() {
    static Watchdog watchdog;
    return watchdog;
}

extern "C" void OnStopSignal(int signal) {
    caught.store(signal);
    requested.store(true);
    // Only async-signal-safe calls here.
    if (!pthread_equal(pthread_self(), mainThread)) pthread_kill(mainThread, signal);
}
}  // namespace

void StopSignals::Install() {
    mainThread = pthread_self();
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a blocked call on the main thread returns EINTR
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

const std::atomic<bool>& StopSignals::Requested() { return requested; }

int StopSignals::Signal() { return caught.load(); }

void StopSignals::Watch(std::chrono::milliseconds bound, std::function<void(int)> overrun) {
    auto& w = TheWatchdog();
    w.quitting = false;
    w.finished = false;
    w.thread = std::thread([bound, overrun = std::move(overrun)] {
        auto& w = TheWatchdog();
        std::unique_lock guard(w.lock);
        // A condition variable cannot be signalled from a handler: look at the flag often.
        constexpr auto kLook = std::chrono::milliseconds(20);
        while (!w.finished && !requested.load()) w.changed.wait_for(guard, kLook);
        if (w.finished) return;
        // The flag is seen at most kLook after the signal; the bound counts from the signal.
        bool left = w.changed.wait_for(guard, bound - kLook, [&w] { return w.finished || w.quitting; }) &&
                    w.changed.wait_for(guard, kQuitBound, [&w] { return w.finished; });
        if (left) return;
        guard.unlock();
        overrun(caught.load());
    });
}

void StopSignals::InstallForProgram() {
    Install();
    Watch(std::chrono::milliseconds(800), [](int signal) {
        // The log may be held by the very frame that does not come back: end regardless.
        std::thread([signal] {
            engine::Log::Error(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") +
                               ": a frame did not finish within a second; quitting without the quit sequence");
        }).detach();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        _exit(128 + signal);
    });
}

void StopSignals::QuitStarted() {
    auto& w = TheWatchdog();
    {
        std::lock_guard guard(w.lock);
        w.quitting = true;
    }
    w.changed.notify_all();
}

void StopSignals::Finished() {
    if (!std::cout.good()) __fpurge(stdout);
    auto& w = TheWatchdog();
    {
        std::lock_guard guard(w.lock);
        w.finished = true;
    }
    w.changed.notify_all();
    if (w.thread.joinable()) w.thread.join();
}

}  // namespace lumi
