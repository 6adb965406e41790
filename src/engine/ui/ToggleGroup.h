#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"

#include <vector>

namespace lumi::engine {

class Toggle;

// Keeps at most one of its toggles on (exactly one unless allowSwitchOff).
class ToggleGroup : public Component {
public:
    // Out of line: members are handles to a type this header only declares.
    ToggleGroup();
    ~ToggleGroup() override;

    bool allowSwitchOff = false;

    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    // Turns every other member off; their listeners hear it when sendCallback is set.
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    void SetAllTogglesOff(bool sendCallback = true);

private:
    std::vector<Toggle*> Members() const;
    std::vector<Ref<Toggle>> toggles_;
};

}  // namespace lumi::engine
