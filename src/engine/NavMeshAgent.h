#pragma once

#include "engine/Component.h"
#include "engine/NavMeshSurface.h"
#include "engine/Ref.h"

#include <glm/glm.hpp>

#include <vector>

namespace lumi::engine {

// Walks its object along paths on the scene's navigation mesh, turning it towards where it
// goes. Paths are computed at once (never pending). A target that cannot be reached gives a
// path to the nearest point that can, and the agent walks there.
class NavMeshAgent : public Component {
public:
    float speed = 3.5f;             // metres per second at full pace
    float angularSpeed = 120.0f;    // degrees per second of turning
    float acceleration = 8.0f;      // metres per second squared; 0 or less changes pace at once
    float stoppingDistance = 0.0f;  // the agent stops this far along the path from its end
    bool updateRotation = true;     // turn the object towards the travel direction
    bool isStopped = false;         // holds the agent where it is, keeping its path

    // The mesh to walk on; when none is set, the first active NavMeshSurface of the scene.
    Ref<NavMeshSurface> surface;

    // Computes the path to `target` and makes it the agent's. False, changing nothing, when
    // there is no mesh or no path; non-finite targets are also refused with a warning.
    bool SetDestination(const glm::vec3& target);
    // The corners of the path to `target` from where the agent stands, without taking it.
    bool CalculatePath(const glm::vec3& target, std::vector<glm::vec3>& corners) const;
    // Drops the path; the agent stands still.
    void ResetPath();
    // Places the agent at the point of the mesh nearest to `position`, dropping its path.
    bool Warp(const glm::vec3& position);

    bool hasPath() const { return !corners_.empty(); }
    bool pathPending() const { return false; }
    // Where the path ends: the target, or the nearest reachable point to it.
    glm::vec3 destination() const { return destination_; }
    // Length of the path still ahead; 0 without a path.
    float remainingDistance() const;
    glm::vec3 velocity() const { return velocity_; }
    // Corners still ahead, the next one first.
    const std::vector<glm::vec3>& pathCorners() const { return corners_; }

protected:
    void Update() override;

private:
    const NavMesh* Mesh() const;
    void TurnTowards(const glm::vec3& direction, float dt);

    std::vector<glm::vec3> corners_;
    glm::vec3 destination_{0.0f};
    glm::vec3 velocity_{0.0f};
    float currentSpeed_ = 0.0f;
};

}  // namespace lumi::engine
