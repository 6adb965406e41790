/*
 * Appends floor rectangles and obstacle boxes to the bake input, leaving earlier entries in place.
 */
#include "engine/NavMeshBuildInput.h"

namespace lumi::engine {

void NavMeshBuildInput::AddFloorRectangle(glm::vec2 min, glm::vec2 max, float y) {
    // Offsets the new indices past existing vertices: after one rectangle, the next starts at 4.
    const int base = static_cast<int>(floorVertices.size());
    floorVertices.push_back({min.x, y, min.y});
    floorVertices.push_back({max.x, y, min.y});
    floorVertices.push_back({max.x, y, max.y});
    floorVertices.push_back({min.x, y, max.y});
    // Ordered so each triangle faces up.
    for (int i : {0, 2, 1, 0, 3, 2}) floorIndices.push_back(base + i);
}

void NavMeshBuildInput::AddObstacle(glm::vec3 center, glm::vec3 halfExtents, float yaw) {
    obstacles.push_back(Box{center, halfExtents, yaw});
}

}  // namespace lumi::engine
