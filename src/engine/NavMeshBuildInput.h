#pragma once

#include <glm/glm.hpp>

#include <vector>

namespace lumi::engine {

// What a navigation mesh is baked from: the walkable floor of a scene, the boxes that block
// it, and the size of the agent that walks it. World space, metres, y up.
struct NavMeshBuildInput {
    // A solid box the agent walks around. A box high enough off the floor for the agent to
    // pass under does not block.
    struct Box {
        glm::vec3 center{0.0f};
        glm::vec3 halfExtents{0.5f};
        float yaw = 0.0f;  // radians about +Y, as glm::angleAxis turns
    };

    // Floor triangles: three indices into floorVertices each. Either winding is accepted;
    // every floor triangle is taken as facing up.
    std::vector<glm::vec3> floorVertices;
    std::vector<int> floorIndices;
    std::vector<Box> obstacles;

    float agentRadius = 0.25f;
    float agentHeight = 1.6f;
    float agentMaxClimb = 0.3f;   // highest step the agent walks up
    float agentMaxSlope = 45.0f;  // degrees
    float cellSize = 0.05f;       // horizontal resolution of the bake
    float cellHeight = 0.05f;     // vertical resolution of the bake

    // Adds the axis-aligned rectangle [min.x, max.x] x [min.y, max.y] (x and z) at height y
    // as two floor triangles.
    void AddFloorRectangle(glm::vec2 min, glm::vec2 max, float y = 0.0f);
    void AddObstacle(glm::vec3 center, glm::vec3 halfExtents, float yaw = 0.0f);
};

}  // namespace lumi::engine
