#pragma once

#include "engine/Connection.h"
#include "engine/Event.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace lumi::engine {

// The typed happenings of one run: a subsystem raises a plain struct (a chat line, a clip
// starting, a scene switch) and whoever cares subscribes to that type: the front ends, the
// subsystems above it, tests. The raiser never knows who listens.
class EventBus {
public:
    template <typename E>
    Connection Subscribe(std::function<void(const E&)> listener) {
        return Channel<E>().Connect(std::move(listener));
    }
    template <typename E>
    void Raise(const E& happening) const {
        if (auto found = channels_.find(typeid(E)); found != channels_.end())
            static_cast<const Event<const E&>*>(found->second.get())->Invoke(happening);
    }

private:
    template <typename E>
    Event<const E&>& Channel() {
        auto& slot = channels_[typeid(E)];
        if (!slot) slot = std::make_shared<Event<const E&>>();
        return *static_cast<Event<const E&>*>(slot.get());
    }

    std::unordered_map<std::type_index, std::shared_ptr<void>> channels_;
};

}  // namespace lumi::engine
