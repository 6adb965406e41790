#pragma once

#include "engine/Component.h"

namespace lumi::engine {

// A control the user can operate. User actions (clicks, typing) are refused while it is not
// interactable, disabled or its object inactive; setting values from code always works.
class Selectable : public Component {
public:
    bool interactable = true;

    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    // Makes this the event system's selected object (when there is an event system).
    void Select();
};

}  // namespace lumi::engine
