#pragma once

#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/ToggleGroup.h"

namespace lumi::engine {

// An on/off control, optionally one of a group of exclusive choices.
class Toggle : public Selectable {
public:
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    // Raises onValueChanged when the value changes.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    // The user's click: flips the value when interactable; false when refused.
    bool Click();

    ToggleGroup* group() const { return group_.Get(); }
    void SetGroup(ToggleGroup* group);

protected:
    void OnDestroy() override;

private:
    friend class ToggleGroup;
    void Set(bool on, bool notify);
    // A group turning this member off bypasses the group's own rule.
    void SetIsOnFromGroup(bool on, bool notify);

    bool isOn_ = false;
    Ref<ToggleGroup> group_;
};

}  // namespace lumi::engine
