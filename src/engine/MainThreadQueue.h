#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace lumi::engine {

// Work handed to the main thread by worker threads; run at the start of the next frame.
class MainThreadQueue {
public:
    void Post(std::function<void()> work);
    // Runs what was posted before this call; work posted meanwhile waits for the next drain.
    // Returns how many items ran.
    std::size_t Drain();
    std::size_t Pending() const;

private:
    mutable std::mutex lock_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace lumi::engine
