/*
 * Routes value changes through Set, which applies the group's rules, or through SetIsOnFromGroup,
 * which skips them. Both leave listeners alone when the value stays the same.
 */
#include "engine/ui/Toggle.h"

#include "engine/ui/ToggleGroup.h"

namespace lumi::engine {

void Toggle::SetIsOn(bool on) { Set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

bool Toggle::Click() {
    if (!IsInteractable()) return false;
    Select();
    Set(!isOn_, true);
    return true;
}

void Toggle::SetGroup(ToggleGroup* group) {
    if (ToggleGroup* old = group_.Get()) old->UnregisterToggle(this);
    // The toggle must be registered before the count below, which includes it: more than one
    // active means another member already holds the choice.
    group_ = group;
    if (!group) return;
    group->RegisterToggle(this);
    // Joining a group that already has a choice keeps that choice.
    if (isOn_ && group->ActiveToggles().size() > 1) SetIsOnFromGroup(false, false);
}

void Toggle::OnDestroy() {
    if (ToggleGroup* group = group_.Get()) group->UnregisterToggle(this);
}

void Toggle::Set(bool on, bool notify) {
    ToggleGroup* group = group_.Get();
    if (group && group->isActiveAndEnabled()) {
        // The last toggle on in a group that must keep one stays on.
        if (!on && !group->allowSwitchOff) {
            bool otherOn = false;
            for (Toggle* member : group->ActiveToggles())
                if (member != this) otherOn = true;
            if (!otherOn) return;
        }
        if (on && !isOn_) {
            // Set before the group is told, so listeners of the members being turned off already
            // see the new choice. This toggle's own event comes last.
            isOn_ = true;
            group->NotifyToggleOn(this, notify);
            if (notify) onValueChanged.Invoke(true);
            return;
        }
    }
    SetIsOnFromGroup(on, notify);
}

void Toggle::SetIsOnFromGroup(bool on, bool notify) {
    if (isOn_ == on) return;
    isOn_ = on;
    if (notify) onValueChanged.Invoke(on);
}

}  // namespace lumi::engine
