#include "engine/ui/Selectable.h"

#include "engine/ui/EventSystem.h"

namespace lumi::engine {

void Selectable::Select() {
    if (EventSystem* events = EventSystem::current()) events->SetSelectedGameObject(gameObject());
}

}  // namespace lumi::engine
