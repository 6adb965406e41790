/*
 * Tracks the member toggles through handles and turns the others off when one is switched on.
 * Queries and bulk changes work on a fresh list from Members(), which leaves out empty handles.
 */
#include "engine/ui/ToggleGroup.h"

#include "engine/ui/Toggle.h"

#include <algorithm>

namespace lumi::engine {

ToggleGroup::ToggleGroup() = default;
ToggleGroup::~ToggleGroup() = default;

// Returning a separate list lets a listener register or unregister toggles during a loop without
// invalidating that loop's iterators.
std::vector<Toggle*> ToggleGroup::Members() const {
    std::vector<Toggle*> members;
    for (const auto& toggle : toggles_)
        if (toggle) members.push_back(toggle.Get());
    return members;
}

void ToggleGroup::RegisterToggle(Toggle* toggle) {
    if (!toggle) return;
    for (const auto& member : toggles_)
        if (member == toggle) return;
    toggles_.emplace_back(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle) {
    // Also drops empty handles, so the list is tidied whenever a toggle leaves.
    toggles_.erase(std::remove_if(toggles_.begin(), toggles_.end(),
                                  [&](const Ref<Toggle>& member) { return !member || member == toggle; }),
                   toggles_.end());
}

bool ToggleGroup::AnyTogglesOn() const {
    for (Toggle* toggle : Members())
        if (toggle->isOn()) return true;
    return false;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> on;
    for (Toggle* toggle : Members())
        if (toggle->isOn()) on.push_back(toggle);
    return on;
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    for (Toggle* other : Members()) {
        if (other != toggle) other->SetIsOnFromGroup(false, sendCallback);
    }
}

// Bypasses Toggle::Set, so it leaves no member on even when allowSwitchOff is false.
void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    for (Toggle* toggle : Members()) toggle->SetIsOnFromGroup(false, sendCallback);
}

}  // namespace lumi::engine
