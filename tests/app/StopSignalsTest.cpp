#include "app/StopSignals.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

using namespace lumi;

namespace {

// The handlers and the flag are the process's own: one test walks through them in order.
TEST(StopSignalsTest, ASignalOnAnyThreadInterruptsTheMainThreadAndTheWatchdogBoundsTheQuit) {
    StopSignals::Install();
    ASSERT_FALSE(StopSignals::Requested());

    // Within the bound: Finished() in time keeps the overrun from running.
    std::promise<int> overran;
    StopSignals::Watch(std::chrono::milliseconds(300), [&overran](int signal) { overran.set_value(signal); });

    // The main thread blocks in a read that nothing will answer; SIGTERM goes to another thread.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread other([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pthread_kill(pthread_self(), SIGTERM);
    });
    char byte;
    errno = 0;
    ssize_t n = read(fds[0], &byte, 1);
    int readError = errno;
    other.join();
    EXPECT_EQ(n, -1);
    EXPECT_EQ(readError, EINTR);
    EXPECT_TRUE(StopSignals::Requested());
    EXPECT_EQ(StopSignals::Signal(), SIGTERM);
    StopSignals::Finished();
    auto none = overran.get_future();
    EXPECT_EQ(none.wait_for(std::chrono::milliseconds(400)), std::future_status::timeout);

    // A quit sequence that started within the bound may take longer than the bound.
    std::promise<int> quitting;
    StopSignals::Watch(std::chrono::milliseconds(100), [&quitting](int signal) { quitting.set_value(signal); });
    StopSignals::QuitStarted();
    auto slowQuit = quitting.get_future();
    EXPECT_EQ(slowQuit.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    StopSignals::Finished();

    // Past the bound: the overrun runs with the signal, about the bound after it.
    std::promise<int> late;
    const auto start = std::chrono::steady_clock::now();
    StopSignals::Watch(std::chrono::milliseconds(200), [&late](int signal) { late.set_value(signal); });
    auto result = late.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result.get(), SIGTERM);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    StopSignals::Finished();
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
