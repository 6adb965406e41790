/*
 * Joins the collision world while enabled and leaves it when disabled or destroyed; added_ keeps
 * the two balanced.
 */
#include "engine/Collider.h"

#include "engine/GameObject.h"
#include "engine/PhysicsWorld.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

namespace lumi::engine {

void Collider::ShapeChanged() {
    // While outside the world nothing needs refreshing: OnEnable adds the collider with its
    // current shape.
    if (!added_) return;
    world_->Remove(*this);
    world_->Add(*this);
}

glm::vec3 Collider::WorldCenter() const { return glm::vec3(transform().LocalToWorld() * glm::vec4(center, 1.0f)); }

void Collider::OnEnable() {
    world_ = &PhysicsWorld::Current();
    // Enabling again keeps the first id.
    if (id_ == 0) id_ = world_->NextId();
    world_->Add(*this);
    added_ = true;
}

void Collider::OnDisable() {
    if (!added_) return;
    added_ = false;
    world_->Remove(*this);
}

void Collider::OnDestroy() { OnDisable(); }

}  // namespace lumi::engine
