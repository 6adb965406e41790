#pragma once

#include "engine/Connection.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace lumi::engine {

// A notification with any number of listeners. Connect gives a Connection that releases the
// listener when it goes (the usual way); Subscribe gives a token for Unsubscribe. Listeners
// added while it is raised are called from the next raise; a listener released while it is
// raised is not called again, not even later in that raise.
template <typename... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Event() = default;
    // A copy of a component's fields must not share the original's listeners.
    Event(const Event&) : Event() {}
    Event& operator=(const Event&) {
        Clear();
        return *this;
    }

    Token Subscribe(Listener listener) {
        Token token = state_->nextToken++;
        state_->entries.push_back(std::make_shared<Entry>(Entry{token, std::move(listener), true}));
        return token;
    }
    Connection Connect(Listener listener) {
        Token token = Subscribe(std::move(listener));
        return Connection([weak = std::weak_ptr<State>(state_), token] {
            if (auto state = weak.lock()) Remove(*state, token);
        });
    }
    void Unsubscribe(Token token) { Remove(*state_, token); }
    void Clear() {
        for (auto& entry : state_->entries) entry->alive = false;
        state_->entries.clear();
    }
    bool HasListeners() const { return !state_->entries.empty(); }
    std::size_t ListenerCount() const { return state_->entries.size(); }

    void Invoke(Args... args) const {
        // Kept alive for the raise: a listener may release itself or destroy this event's owner.
        std::shared_ptr<State> state = state_;
        auto snapshot = state->entries;
        for (auto& entry : snapshot)
            if (entry->alive) entry->listener(args...);
    }

private:
    struct Entry {
        Token token;
        Listener listener;
        bool alive;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        Token nextToken = 1;
    };
    static void Remove(State& state, Token token) {
        for (auto it = state.entries.begin(); it != state.entries.end(); ++it)
            if ((*it)->token == token) {
                (*it)->alive = false;
                state.entries.erase(it);
                return;
            }
    }

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace lumi::engine
