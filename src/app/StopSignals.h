#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace lumi {

// SIGINT and SIGTERM end the app the way /quit does: the handler only sets a flag that the
// frame loop reads between frames. So that a frame blocked in a system call (a write to a full
// pipe or a paused terminal) gets back to the loop, the handler is installed without
// SA_RESTART and a signal that lands on another thread is passed on to the main thread. A
// frame that still has not come back within the bound ends the process without the quit
// sequence: running it beside a frame that holds the app's state would be unsafe.
class StopSignals {
public:
    // Call from the main thread, before Watch().
    static void Install();
    static const std::atomic<bool>& Requested();
    // The signal that came (SIGINT or SIGTERM), or 0.
    static int Signal();

    // Starts the watchdog: once a signal came, `overrun(signal)` runs on the watchdog's thread
    // unless the frame loop is left (QuitStarted() or Finished()) within `bound` of the signal;
    // a quit sequence that started gets kQuitBound to finish.
    static void Watch(std::chrono::milliseconds bound, std::function<void(int signal)> overrun);
    static constexpr std::chrono::milliseconds kQuitBound{5000};
    // The frame loop is left and the quit sequence begins.
    static void QuitStarted();
    // Install() and Watch() for the program: when the frame loop is not left within a second of
    // the signal, the overrun logs an error and ends the process at once with exit code
    // 128 + the signal.
    static void InstallForProgram();
    // The quit sequence is done: stops the watchdog, and drops what a write that a signal cut
    // short left in stdout's buffer (flushing it at exit would block on the same reader).
    static void Finished();
};

}  // namespace lumi
