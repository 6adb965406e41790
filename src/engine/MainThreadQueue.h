#pragma once

#include <functional>
#include <memory>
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

    // What platform backends take to hand work to the main thread: posts to `queue` while it
    // lives, and drops the work once the engine is gone.
    using Poster = std::function<void(std::function<void()>)>;
    static Poster PosterFor(std::weak_ptr<MainThreadQueue> queue);

private:
    mutable std::mutex lock_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace lumi::engine
