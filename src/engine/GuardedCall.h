#pragma once

#include "engine/Component.h"
#include "engine/GameObject.h"
#include "engine/Log.h"

#include <exception>
#include <string>

namespace lumi::engine {

// Runs one life-cycle call of a component; an exception from it is logged as an error naming
// the call and the object, and the frame goes on.
template <typename F>
void GuardedCall(Component* component, const char* what, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        std::string owner = component->gameObject() ? component->gameObject()->name : std::string("?");
        Log::Error(std::string(what) + " of '" + owner + "' failed: " + e.what());
    }
}

}  // namespace lumi::engine
