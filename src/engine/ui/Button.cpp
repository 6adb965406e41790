#include "engine/ui/Button.h"

namespace lumi::engine {

bool Button::Click() {
    if (!IsInteractable()) return false;
    Select();
    OnClick();
    return true;
}

}  // namespace lumi::engine
