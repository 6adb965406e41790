#include "engine/ui/Selectable.h"

#include "engine/ui/EventSystem.h"

namespace lumi::engine {

void Selectable::Select() {
    if (EventSystem* events = EventSystem::current()) events->SetSelectedGameObject(gameObject());
}

bool Selectable::PointerDown() {
    if (!IsInteractable() || pressed_) return false;
    pressed_ = true;
    onPointerDown.Invoke();
    return true;
}

bool Selectable::PointerUp() {
    // Delivered even if the control became unusable while held, so a held action always ends.
    if (!pressed_) return false;
    pressed_ = false;
    onPointerUp.Invoke();
    return true;
}

}  // namespace lumi::engine
