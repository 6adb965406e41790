#pragma once

#include "engine/Event.h"
#include "engine/ui/Selectable.h"

namespace lumi::engine {

// A push button. Front ends and tests press it with Click().
class Button : public Selectable {
public:
    Event<> onClick;

    // Raises onClick when interactable; false when the click was refused.
    bool Click();

protected:
    // What a click does; buttons with their own click action extend this.
    virtual void OnClick() { onClick.Invoke(); }
};

}  // namespace lumi::engine
