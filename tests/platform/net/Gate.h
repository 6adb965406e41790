#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace lumi::platform::testing {

// Holds a server thread back until released or until its limit passes, so a test server can
// be slow or silent without sleeping and still lets go at tear-down.
class Gate {
public:
    // True when released, false when the limit passed first.
    bool WaitFor(std::chrono::milliseconds limit) {
        std::unique_lock guard(lock_);
        return opened_.wait_for(guard, limit, [this] { return open_; });
    }
    void Open() {
        {
            std::lock_guard guard(lock_);
            open_ = true;
        }
        opened_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace lumi::platform::testing
