/*
 * Spends a travel budget of speed times frame time on walking from point to point, wrapping after
 * the last. Fewer than two points leave the object where it is.
 */
#include "house/PathFollower.h"

#include "engine/Engine.h"
#include "engine/Transform.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>

namespace lumi {

void PathFollower::Update() {
    if (points.size() < 2) return;
    float travel = speed * engine::Engine::Current().Time().deltaTime;
    auto& self = transform();
    // Several points may pass in one long frame; a bounded count keeps a zero-length path safe.
    for (std::size_t guard = 0; travel > 0.0f && guard < points.size() * 2; ++guard) {
        // The list is public and may have shrunk since the last frame.
        if (next_ >= points.size()) next_ = 0;
        const glm::vec3 to = points[next_] - self.position();
        const float distance = glm::length(to);
        // With 0.3 to travel and the point 0.1 away, it lands there and 0.2 carries on.
        if (distance <= travel) {
            self.SetPosition(points[next_]);
            travel -= distance;
            next_ = (next_ + 1) % points.size();
            continue;
        }
        const glm::vec3 way = to / distance;
        self.SetPosition(self.position() + way * travel);
        // A vertical move has no heading, so the old one stays.
        if (std::abs(way.x) + std::abs(way.z) > 1e-4f)
            self.SetRotation(glm::angleAxis(std::atan2(way.x, way.z), glm::vec3(0.0f, 1.0f, 0.0f)));
        travel = 0.0f;
    }
}

}  // namespace lumi
