#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace lumi::engine {

// A notification with any number of listeners, each released by the token Subscribe gave.
// Listeners added or removed while it is raised take effect from the next raise.
template <typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Subscribe(Listener listener) {
        Token token = nextToken_++;
        listeners_.push_back({token, std::move(listener)});
        return token;
    }
    void Unsubscribe(Token token) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it)
            if (it->first == token) {
                listeners_.erase(it);
                return;
            }
    }
    void Clear() { listeners_.clear(); }
    bool HasListeners() const { return !listeners_.empty(); }
    std::size_t ListenerCount() const { return listeners_.size(); }

    void Invoke(Args... args) const {
        auto snapshot = listeners_;
        for (auto& entry : snapshot) entry.second(args...);
    }

private:
    std::vector<std::pair<Token, Listener>> listeners_;
    Token nextToken_ = 1;
};

}  // namespace lumi::engine
