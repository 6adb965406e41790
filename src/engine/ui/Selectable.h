#pragma once

#include "engine/Component.h"
#include "engine/Event.h"

namespace lumi::engine {

// A control the user can operate. User actions (clicks, typing) are refused while it is not
// interactable, disabled or its object inactive; setting values from code always works.
class Selectable : public Component {
public:
    bool interactable = true;
    // Press and release of the pointer over the control, for hold-to-act buttons.
    Event<> onPointerDown;
    Event<> onPointerUp;

    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    // Makes this the event system's selected object (when there is an event system).
    void Select();
    // Fed by the event system (or a front end). A press is refused when not interactable;
    // a release only follows an accepted press.
    bool PointerDown();
    bool PointerUp();
    bool pressed() const { return pressed_; }

private:
    bool pressed_ = false;
};

}  // namespace lumi::engine
