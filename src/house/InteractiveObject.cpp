/*
 * Picks one of the object's descriptions evenly at random and marks the object as remarked on.
 */
#include "house/InteractiveObject.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace lumi {

bool InteractiveObject::InteractiveState() const {
    return isInteractived || engine::Engine::Current().Scenes().GetActiveScene() != gameObject()->scene();
}

std::string InteractiveObject::SelectDesciption() {
    // Returning here also keeps size() - 1 below from wrapping round on an empty list.
    if (ObjectDescription.empty()) return {};
    isInteractived = true;
    return ObjectDescription[std::uniform_int_distribution<std::size_t>(0, ObjectDescription.size() - 1)(random_)];
}

}  // namespace lumi
