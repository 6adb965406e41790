#pragma once

#include "engine/Component.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>

namespace lumi::engine {

// A shape in the collision world at its object's transform: a box, a sphere or an upright
// capsule, offset by `center`. Its object's tag and layer are what queries and masks see. A
// trigger reports who is inside it (enter, stay each frame, exit) and blocks no ray by
// default; a solid collider reports first touches (contacts). Colliders that move say so: the
// world follows only their transforms each frame and leaves still pairs (a shelf on the floor)
// alone; a still collider moved by code calls ShapeChanged.
class Collider : public Component {
public:
    enum class Shape { Box, Sphere, Capsule };

    Shape shape = Shape::Box;
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.5f};  // box
    float radius = 0.5f;          // sphere and capsule
    float height = 2.0f;          // capsule, end to end along its object's up
    bool isTrigger = false;
    bool moves = false;

    std::function<void(Collider& other)> onTriggerEnter, onTriggerStay, onTriggerExit;
    std::function<void(Collider& other)> onContact;
    // The layers (as bits) of the colliders its reports are about; the world does not test a
    // pair that no side listens to, so a trigger waiting for one layer costs nothing when
    // others pass through it.
    std::uint32_t listensTo = 0xffffffffu;

    // Changing the shape fields after the collider is enabled takes effect here.
    void ShapeChanged();
    glm::vec3 WorldCenter() const;
    // Distinct for every collider of the run, never reused.
    std::uint64_t Id() const { return id_; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    class PhysicsWorld* world_ = nullptr;  // the run's world it joined; outlives every collider
    std::uint64_t id_ = 0;
    bool added_ = false;
};

}  // namespace lumi::engine
