#include "avatar/AuraEffect.h"

#include "avatar/AuraLight.h"
#include "engine/GameObject.h"

namespace lumi {

AuraLight* AuraEffect::Light() const {
    for (engine::Transform* child : transform().children())
        if (auto* light = child->gameObject()->GetComponentInChildren<AuraLight>(true)) return light;
    return nullptr;
}

}  // namespace lumi
