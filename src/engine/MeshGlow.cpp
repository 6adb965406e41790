/*
 * Picks the object whose meshes glow, falling back from the set target to the parent.
 */
#include "engine/MeshGlow.h"

#include "engine/GameObject.h"

namespace lumi::engine {

// Without a target, a component on a root object yields null, so callers must check.
GameObject* MeshGlow::Target() const {
    if (GameObject* set = target.Get()) return set;
    Transform* parent = transform().parent();
    return parent ? parent->gameObject() : nullptr;
}

}  // namespace lumi::engine
