#pragma once

#include <functional>
#include <utility>

namespace lumi::engine {

// A subscription that ends when this handle goes: hold it as a member of the subscriber, so a
// listener capturing `this` can never outlive the object it points at. Moving transfers it;
// the event may go first (releasing then does nothing).
class [[nodiscard]] Connection {
public:
    Connection() = default;
    explicit Connection(std::function<void()> release) : release_(std::move(release)) {}
    Connection(Connection&& other) noexcept : release_(std::exchange(other.release_, nullptr)) {}
    Connection& operator=(Connection&& other) noexcept {
        if (this != &other) {
            Release();
            release_ = std::exchange(other.release_, nullptr);
        }
        return *this;
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { Release(); }

    void Release() {
        if (auto release = std::exchange(release_, nullptr)) release();
    }
    bool Connected() const { return static_cast<bool>(release_); }

private:
    std::function<void()> release_;
};

}  // namespace lumi::engine
