#pragma once

#include "engine/NavMeshBuildInput.h"

#include <glm/glm.hpp>

#include <memory>
#include <optional>
#include <vector>

class dtNavMesh;
class dtNavMeshQuery;

namespace lumi::engine {

// The walkable area of a scene, baked with Recast and queried with Detour. A scene bakes it
// once from its floor and obstacles; navigation agents ask it for paths and for the nearest
// walkable point. Queries are for the main thread only (Detour keeps a search scratch pad).
class NavMesh {
public:
    NavMesh();
    ~NavMesh();
    NavMesh(NavMesh&&) noexcept;
    NavMesh& operator=(NavMesh&&) noexcept;
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Replaces the mesh with one baked from input. Throws std::invalid_argument for input that
    // cannot be baked (no floor, bad indices, non-finite numbers, a grid too large) and
    // std::runtime_error when nothing walkable is left; the previous mesh is kept then.
    void Bake(const NavMeshBuildInput& input);
    bool IsBaked() const;

    // Corners of the straight path from start to end, both first snapped onto the mesh; the
    // first corner is the snapped start. A target that cannot be reached (inside an obstacle,
    // off the floor, on a separate island) gives the path to the nearest point that can, so
    // the last corner is where the agent really ends up; it differs from ClosestPoint(end)
    // exactly when the target's own part of the mesh cannot be reached. Empty before a bake.
    // Throws std::invalid_argument for non-finite points.
    std::vector<glm::vec3> FindPath(const glm::vec3& start, const glm::vec3& end) const;

    // The point of the mesh nearest to p; none before a bake. A point outside the mesh's
    // bounding box is first moved onto the box, so a query costs the same however far off it
    // lies (FindPath does the same with both ends). Throws std::invalid_argument for a
    // non-finite point.
    std::optional<glm::vec3> ClosestPoint(const glm::vec3& p) const;

    // Number of walkable polygons of the baked mesh (0 before a bake).
    int PolygonCount() const;

private:
    struct Baked;
    std::unique_ptr<Baked> baked_;
};

}  // namespace lumi::engine
