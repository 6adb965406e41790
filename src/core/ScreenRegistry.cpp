/*
 * Stores each screen's callbacks under its name, in a map that lives in the engine's run state.
 */
#include "core/ScreenRegistry.h"

#include "engine/Engine.h"

namespace lumi {

ScreenRegistry& ScreenRegistry::Current() { return engine::Engine::Current().RunState<ScreenRegistry>(); }

void ScreenRegistry::Register(const std::string& name, std::function<void()> open, std::function<void()> close) {
    screens_[name] = Screen{std::move(open), std::move(close)};
}

void ScreenRegistry::Unregister(const std::string& name) { screens_.erase(name); }

// A screen with an empty open counts as missing. The pointer holds until Unregister; a second
// Register overwrites what it points to.
const ScreenRegistry::Screen* ScreenRegistry::Find(const std::string& name) const {
    auto found = screens_.find(name);
    return found == screens_.end() || !found->second.open ? nullptr : &found->second;
}

std::vector<std::string> ScreenRegistry::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, screen] : screens_) names.push_back(name);
    return names;
}

}  // namespace lumi
