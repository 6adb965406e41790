#pragma once

#include <glm/vec3.hpp>

namespace lumi::engine {

class Collider;

// Where a ray met a collider first: the point, the surface normal there and the distance
// along the ray.
struct RaycastHit {
    Collider* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

}  // namespace lumi::engine
