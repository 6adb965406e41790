/*
 * Marks the meshes that bend in the wind, once, when the component starts. A renderer counts when
 * its own object or one above it bears a listed name, so renderers added later stay unmarked.
 */
#include "avatar/WindZone.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/MeshRenderer.h"

namespace lumi {

void WindZone::Start() {
    auto named = [this](const engine::GameObject& object) {
        // An empty entry is skipped because every name starts with the empty string.
        for (const std::string& name : swayingNames)
            if (!name.empty() && object.name.starts_with(name)) return true;
        return false;
    };
    for (engine::MeshRenderer* renderer : engine::Engine::Current().FindObjectsOfType<engine::MeshRenderer>())
        for (const engine::Transform* t = &renderer->transform(); t; t = t->parent())
            if (named(*t->gameObject())) {
                // The nearest match ends the climb; further ones would set the same value.
                renderer->windSway = sway;
                break;
            }
}

}  // namespace lumi
