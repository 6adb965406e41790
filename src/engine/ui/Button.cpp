/*
 * Turns an accepted click into a selection, an engine event and then OnClick, in that order.
 */
#include "engine/ui/Button.h"

#include "engine/Engine.h"
#include "engine/ui/ButtonClicked.h"

namespace lumi::engine {

bool Button::Click() {
    if (!IsInteractable()) return false;
    Select();
    if (Engine::HasCurrent()) Engine::Current().Events().Raise(ButtonClicked{this});
    OnClick();
    return true;
}

}  // namespace lumi::engine
