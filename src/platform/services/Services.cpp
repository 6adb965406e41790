#include "platform/services/Services.h"

#include <stdexcept>

namespace lumi::platform {

namespace {
Services* current = nullptr;
}

Services::Services() = default;

Services::~Services() {
    if (current == this) current = nullptr;
    // The store writes through the prefs: drop it first.
    store.reset();
}

Services& Services::Current() {
    if (!current) throw std::logic_error("no platform services are installed");
    return *current;
}

bool Services::HasCurrent() { return current != nullptr; }

void Services::SetCurrent(Services* services) { current = services; }

}  // namespace lumi::platform
