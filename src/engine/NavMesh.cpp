/*
 * Bakes floor triangles and box obstacles into a polygon mesh with Recast, then answers
 * nearest-point and path queries on it with Detour. Bake validates the input, voxelises the floor,
 * cuts out obstacles and the agent's radius, traces polygons and packs them into a Baked object.
 * ClosestPoint and FindPath first snap their points onto that mesh through Baked::Nearest. Before
 * a bake they give an empty result, though a non-finite point still throws. Path searches write to
 * the query object's node pool even from const methods, so one NavMesh must not be searched by two
 * threads at once.
 */
#include "engine/NavMesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lumi::engine {

namespace {

// Bake sets this bit on walkable polygons and the query filter requires it; if the two disagreed,
// queries would find nothing.
constexpr unsigned short kWalkableFlag = 1;
// Sizes the stack arrays for both the corridor and its corners. A longer corridor is cut off at
// the far end, and FindPath then handles it like a partial one.
constexpr int kMaxPathPolygons = 512;
// Size of the search's node pool. When it runs out, Detour returns the best partial corridor found
// so far.
constexpr int kMaxSearchNodes = 4096;
// Largest bake grid accepted: a 100 x 100 m floor at 5 cm cells. Beyond that the bake would
// take seconds and hundreds of megabytes, which no house needs.
constexpr long long kMaxGridCells = 2000LL * 2000LL;

// Recast and Detour objects come from the libraries' own allocators and must go back through the
// matching free functions. Holding them in unique_ptr with these deleters also releases them when
// a bake step throws.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactHeightfieldDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourSetDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct PolyMeshDetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
struct DetourNavMeshDeleter {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct DetourQueryDeleter {
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct DetourDataDeleter {
    void operator()(unsigned char* p) const { dtFree(p); }
};

// Keeps Recast's error lines so a failed bake can say why.
class ErrorCollectingContext : public rcContext {
public:
    // The base flag turns logging on, without which doLog would not be called; the timers stay off
    // since nothing reads them.
    ErrorCollectingContext() : rcContext(true) { enableTimer(false); }
    std::string Errors() const { return errors_; }

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_ERROR) return;
        if (!errors_.empty()) errors_ += "; ";
        // A negative length would turn into a huge size_t, so it is raised to zero.
        errors_.append(msg, static_cast<std::size_t>(std::max(len, 0)));
    }

private:
    std::string errors_;
};

bool IsFinite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void RequireFinite(const glm::vec3& v, const char* what) {
    if (!IsFinite(v)) throw std::invalid_argument(std::string("NavMesh: ") + what + " is not a finite point");
}

void RequirePositive(float value, const char* what) {
    // The finite test is needed beside the comparison, because NaN <= 0 is false and NaN would
    // pass.
    if (!std::isfinite(value) || value <= 0.0f)
        throw std::invalid_argument(std::string("NavMesh: ") + what + " must be a positive number");
}

[[noreturn]] void BakeFailed(const char* step, const ErrorCollectingContext& context) {
    std::string message = std::string("NavMesh: bake failed while ") + step;
    if (const std::string errors = context.Errors(); !errors.empty()) message += ": " + errors;
    throw std::runtime_error(message);
}

// Rejects bad input before raw pointers and indices reach Recast, which does not check them
// against the vertex count. Zero is allowed for half extents and agentMaxClimb, but not for the
// cell sizes, which Bake divides by.
void ValidateInput(const NavMeshBuildInput& input) {
    if (input.floorVertices.empty() || input.floorIndices.empty())
        throw std::invalid_argument("NavMesh: the floor has no triangles");
    if (input.floorIndices.size() % 3 != 0)
        throw std::invalid_argument("NavMesh: floor index count " + std::to_string(input.floorIndices.size()) +
                                    " is not a multiple of 3");
    const int vertexCount = static_cast<int>(input.floorVertices.size());
    for (std::size_t i = 0; i < input.floorIndices.size(); ++i) {
        const int index = input.floorIndices[i];
        if (index < 0 || index >= vertexCount)
            throw std::invalid_argument("NavMesh: floor index " + std::to_string(i) + " (" + std::to_string(index) +
                                        ") is outside the " + std::to_string(vertexCount) + " vertices");
    }
    for (const glm::vec3& v : input.floorVertices) RequireFinite(v, "a floor vertex");
    for (std::size_t i = 0; i < input.obstacles.size(); ++i) {
        const NavMeshBuildInput::Box& box = input.obstacles[i];
        const std::string name = "obstacle " + std::to_string(i);
        if (!IsFinite(box.center) || !IsFinite(box.halfExtents) || !std::isfinite(box.yaw))
            throw std::invalid_argument("NavMesh: " + name + " has a non-finite value");
        if (box.halfExtents.x < 0.0f || box.halfExtents.y < 0.0f || box.halfExtents.z < 0.0f)
            throw std::invalid_argument("NavMesh: " + name + " has a negative half extent");
    }
    RequirePositive(input.agentRadius, "agentRadius");
    RequirePositive(input.agentHeight, "agentHeight");
    RequirePositive(input.cellSize, "cellSize");
    RequirePositive(input.cellHeight, "cellHeight");
    if (!std::isfinite(input.agentMaxClimb) || input.agentMaxClimb < 0.0f)
        throw std::invalid_argument("NavMesh: agentMaxClimb must be zero or more");
    if (!std::isfinite(input.agentMaxSlope) || input.agentMaxSlope <= 0.0f || input.agentMaxSlope >= 90.0f)
        throw std::invalid_argument("NavMesh: agentMaxSlope must lie between 0 and 90 degrees");
}

// Floor triangles in Recast's order, each turned to face up: a floor given in the other
// winding would otherwise bake to nothing walkable.
std::vector<int> UpFacingTriangles(const NavMeshBuildInput& input) {
    std::vector<int> triangles = input.floorIndices;
    for (std::size_t t = 0; t < triangles.size(); t += 3) {
        const glm::vec3& a = input.floorVertices[triangles[t]];
        const glm::vec3& b = input.floorVertices[triangles[t + 1]];
        const glm::vec3& c = input.floorVertices[triangles[t + 2]];
        // Worked case: a (0,0,0), b (1,0,0), c (0,0,1) gives a cross product of (0,-1,0), so b and
        // c are swapped and the normal becomes (0,1,0). A vertical triangle gives y = 0 and is
        // left as it is.
        if (glm::cross(b - a, c - a).y < 0.0f) std::swap(triangles[t + 1], triangles[t + 2]);
    }
    return triangles;
}

// Clears the cells an obstacle covers, from the lowest floor at which the agent's head would
// touch it up to its top.
void MarkObstacle(rcContext& context, const NavMeshBuildInput::Box& box, float agentHeight,
                  rcCompactHeightfield& field) {
    // The yaw is in radians, as glm::angleAxis expects, and turns the box about the vertical axis
    // through its centre.
    const glm::quat turn = glm::angleAxis(box.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::vec3 h = box.halfExtents;
    float corners[4 * 3];
    // The corners go round the footprint in order; Recast tests cells against this outline, and a
    // crossed order would not describe the box.
    const glm::vec3 offsets[4] = {{-h.x, 0, -h.z}, {-h.x, 0, h.z}, {h.x, 0, h.z}, {h.x, 0, -h.z}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 p = box.center + turn * offsets[i];
        corners[i * 3 + 0] = p.x;
        corners[i * 3 + 1] = p.y;
        corners[i * 3 + 2] = p.z;
    }
    // With an agent 1.8 m tall, a box centred at height 0.5 with half height 0.5 clears floors
    // from -1.8 to 1.0, so the floor at 0 is blocked. One centred at 2.5 with half height 0.2
    // clears from 0.5 to 2.7, and the agent can walk beneath it on the floor at 0.
    rcMarkConvexPolyArea(&context, corners, 4, box.center.y - h.y - agentHeight, box.center.y + h.y, RC_NULL_AREA,
                         field);
}

}  // namespace

// The finished result of one bake. The query keeps a plain pointer to the mesh, so `mesh` is
// declared first and thereby destroyed last.
struct NavMesh::Baked {
    std::unique_ptr<dtNavMesh, DetourNavMeshDeleter> mesh;
    std::unique_ptr<dtNavMeshQuery, DetourQueryDeleter> query;
    dtQueryFilter filter;
    glm::vec3 boundsMin{0.0f};
    glm::vec3 boundsMax{0.0f};
    int polygonCount = 0;

    // The point of the mesh's bounds nearest to p. Every query starts from a clamped point:
    // Detour visits each tile-sized cell of the search box, so a box grown to reach a point
    // far off the mesh would take for ever.
    glm::vec3 Clamped(const glm::vec3& p) const { return glm::clamp(p, boundsMin, boundsMax); }

    // From any point within the bounds, this box holds the whole mesh.
    glm::vec3 SearchExtents() const { return boundsMax - boundsMin + glm::vec3(0.1f); }

    bool Nearest(const glm::vec3& p, dtPolyRef& ref, glm::vec3& onMesh) const {
        const glm::vec3 from = Clamped(p);
        // Detour takes half sizes: with bounds from 0 to 10 on x, a point clamped to 0 gets a box
        // from -10.1 to 10.1, which still reaches the far edge. The extra 0.1 keeps the box from
        // being flat.
        const glm::vec3 extents = SearchExtents();
        ref = 0;
        const dtStatus status = query->findNearestPoly(&from.x, &extents.x, &filter, &ref, &onMesh.x);
        // Detour reports success even when the box holds no polygon, leaving ref at 0, so both are
        // tested.
        return dtStatusSucceed(status) && ref != 0;
    }
};

// Defaulted below the definition of Baked, so the compiler sees the complete type when it
// generates the code that destroys one.
NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

bool NavMesh::IsBaked() const { return baked_ != nullptr; }

int NavMesh::PolygonCount() const { return baked_ ? baked_->polygonCount : 0; }

// Works on locals until the last statement, so a bake that throws leaves the earlier mesh in use.
// Bad input throws invalid_argument; a failed step or a floor with nothing walkable throws
// runtime_error.
void NavMesh::Bake(const NavMeshBuildInput& input) {
    ValidateInput(input);

    const std::vector<int> triangles = UpFacingTriangles(input);
    const int vertexCount = static_cast<int>(input.floorVertices.size());
    const int triangleCount = static_cast<int>(triangles.size() / 3);
    const float* vertices = &input.floorVertices[0].x;
    static_assert(sizeof(glm::vec3) == 3 * sizeof(float), "floor vertices are read as a flat float array");

    rcConfig config{};
    config.cs = input.cellSize;
    config.ch = input.cellHeight;
    config.walkableSlopeAngle = input.agentMaxSlope;
    // Rounding goes against the agent: height and radius up, climb down. With 0.2 m cell height, a
    // height of 1.7 m becomes 9 cells and a climb of 0.5 m becomes 2; with 0.1 m cells, a radius
    // of 0.25 m becomes 3.
    config.walkableHeight = static_cast<int>(std::ceil(input.agentHeight / config.ch));
    config.walkableClimb = static_cast<int>(std::floor(input.agentMaxClimb / config.ch));
    config.walkableRadius = static_cast<int>(std::ceil(input.agentRadius / config.cs));
    // Longest border edge in cells, equal to 12 m: 48 cells at a cell size of 0.25 m.
    config.maxEdgeLen = static_cast<int>(12.0f / config.cs);
    config.maxSimplificationError = 1.3f;
    // Region areas count cells, so their real size follows cellSize: 64 cells are 4 square metres
    // at 0.25 m. Isolated patches below the minimum are dropped, and regions below the merge size
    // are joined to neighbours where possible.
    config.minRegionArea = 8 * 8;
    config.mergeRegionArea = 20 * 20;
    // Six is the most vertices per polygon that Detour accepts when the mesh is packed.
    config.maxVertsPerPoly = 6;
    // Unlike the edge length above, the two detail settings are distances in metres, hence the
    // scaling by cell size and height.
    config.detailSampleDist = 6.0f * config.cs;
    config.detailSampleMaxError = config.ch;
    rcCalcBounds(vertices, vertexCount, config.bmin, config.bmax);
    // Room above the highest floor for the agent to stand in.
    config.bmax[1] += input.agentHeight + config.ch;

    // Computed in double before rcCalcGridSize, whose int results could overflow on a vast floor.
    // A floor of 150 x 100 m at 5 cm cells needs about 6 million cells and is refused.
    const double width = std::ceil((config.bmax[0] - config.bmin[0]) / config.cs);
    const double depth = std::ceil((config.bmax[2] - config.bmin[2]) / config.cs);
    const double layers = std::ceil((config.bmax[1] - config.bmin[1]) / config.ch);
    if (width * depth > static_cast<double>(kMaxGridCells) || layers > 0xffff)
        throw std::invalid_argument("NavMesh: the floor is too large for a cell size of " + std::to_string(config.cs) +
                                    " m");
    rcCalcGridSize(config.bmin, config.bmax, config.cs, &config.width, &config.height);
    // Recast rounds to the nearest cell, so a floor 0.1 m wide with 0.25 m cells comes out as 0
    // cells; at least one is kept.
    config.width = std::max(config.width, 1);
    config.height = std::max(config.height, 1);

    ErrorCollectingContext context;

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&context, *solid, config.width, config.height, config.bmin, config.bmax,
                                       config.cs, config.ch))
        BakeFailed("creating the height field", context);

    // Triangles start as not walkable and the next call marks those within the slope limit by
    // their upward normal, which is why the winding was fixed earlier. Steep ones stay null but
    // are still rasterised as solid.
    std::vector<unsigned char> areas(static_cast<std::size_t>(triangleCount), RC_NULL_AREA);
    rcMarkWalkableTriangles(&context, config.walkableSlopeAngle, vertices, vertexCount, triangles.data(), triangleCount,
                            areas.data());
    if (!rcRasterizeTriangles(&context, vertices, vertexCount, triangles.data(), areas.data(), triangleCount, *solid,
                              config.walkableClimb))
        BakeFailed("rasterising the floor", context);
    // Runs first because it makes low steps walkable when they lie within the climb of a walkable
    // span below; the next two filters must still be able to reject those spans.
    rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
    // Takes out spans beside a drop deeper than the agent can climb.
    rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
    // Takes out spans with less clear height above them than the agent needs.
    rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactHeightfieldDeleter> compact(rcAllocCompactHeightfield());
    if (!compact || !rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid, *compact))
        BakeFailed("compacting the height field", context);
    // The compact field holds its own data, so the solid one can go before further buffers are
    // allocated.
    solid.reset();

    // Obstacles are cleared before eroding so the agent keeps its radius from them as well
    // as from the floor's edges.
    for (const NavMeshBuildInput::Box& box : input.obstacles) MarkObstacle(context, box, input.agentHeight, *compact);
    // Taking the radius off here lets the queries treat the agent as a point: a path may touch the
    // mesh's edge and the body still clears the wall.
    if (!rcErodeWalkableArea(&context, config.walkableRadius, *compact))
        BakeFailed("eroding by the agent radius", context);
    // rcBuildRegions grows its regions from these distances, so this step must come first, and
    // after eroding, which changes the areas.
    if (!rcBuildDistanceField(&context, *compact)) BakeFailed("building the distance field", context);
    // The border size is 0 because the floor is baked as one tile with no neighbours to join.
    if (!rcBuildRegions(&context, *compact, 0, config.minRegionArea, config.mergeRegionArea))
        BakeFailed("building regions", context);

    std::unique_ptr<rcContourSet, ContourSetDeleter> contours(rcAllocContourSet());
    if (!contours || !rcBuildContours(&context, *compact, config.maxSimplificationError, config.maxEdgeLen, *contours))
        BakeFailed("tracing contours", context);

    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> polygons(rcAllocPolyMesh());
    if (!polygons || !rcBuildPolyMesh(&context, *contours, config.maxVertsPerPoly, *polygons))
        BakeFailed("building polygons", context);
    // Recast counts an empty result as success, so it is caught here, where the cause can still be
    // told.
    if (polygons->npolys == 0)
        throw std::runtime_error(
            "NavMesh: nothing is walkable (the floor is covered by obstacles, too steep, "
            "or narrower than the agent)");

    // Adds height samples inside the polygons so that points on the mesh follow the floor more
    // closely than flat polygons would. It reads the compact field, which therefore must live
    // until this step is done.
    std::unique_ptr<rcPolyMeshDetail, PolyMeshDetailDeleter> detail(rcAllocPolyMeshDetail());
    if (!detail || !rcBuildPolyMeshDetail(&context, *polygons, *compact, config.detailSampleDist,
                                          config.detailSampleMaxError, *detail))
        BakeFailed("building the detail mesh", context);
    compact.reset();
    contours.reset();

    // rcBuildPolyMesh leaves the flags at zero, and the query filter would pass over such
    // polygons.
    for (int i = 0; i < polygons->npolys; ++i)
        polygons->flags[i] = polygons->areas[i] == RC_WALKABLE_AREA ? kWalkableFlag : 0;

    // These fields borrow pointers from `polygons` and `detail`, which must outlive the
    // dtCreateNavMeshData call; that call copies what it needs. Fields not set stay zero, so there
    // are no off-mesh links.
    dtNavMeshCreateParams params{};
    params.verts = polygons->verts;
    params.vertCount = polygons->nverts;
    params.polys = polygons->polys;
    params.polyAreas = polygons->areas;
    params.polyFlags = polygons->flags;
    params.polyCount = polygons->npolys;
    params.nvp = polygons->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour wants the agent's sizes in metres, so the raw input is passed here and not the cell
    // counts in `config`.
    params.walkableHeight = input.agentHeight;
    params.walkableRadius = input.agentRadius;
    params.walkableClimb = input.agentMaxClimb;
    rcVcopy(params.bmin, polygons->bmin);
    rcVcopy(params.bmax, polygons->bmax);
    params.cs = config.cs;
    params.ch = config.ch;
    // The bounding-volume tree lets nearest-polygon look-ups skip most of the tile.
    params.buildBvTree = true;

    unsigned char* rawData = nullptr;
    int dataSize = 0;
    if (!dtCreateNavMeshData(&params, &rawData, &dataSize))
        throw std::runtime_error("NavMesh: bake failed while packing the Detour mesh (more than 65535 vertices?)");
    // Owns the buffer until the mesh takes it, so a throw in between frees it.
    std::unique_ptr<unsigned char, DetourDataDeleter> data(rawData);

    auto baked = std::make_unique<Baked>();
    baked->mesh.reset(dtAllocNavMesh());
    // With DT_TILE_FREE_DATA the mesh takes the buffer only if init succeeds. On failure `data`
    // still owns it and frees it once.
    if (!baked->mesh || dtStatusFailed(baked->mesh->init(data.get(), dataSize, DT_TILE_FREE_DATA)))
        throw std::runtime_error("NavMesh: bake failed while loading the Detour mesh");
    data.release();  // the mesh owns it now
    baked->query.reset(dtAllocNavMeshQuery());
    if (!baked->query || dtStatusFailed(baked->query->init(baked->mesh.get(), kMaxSearchNodes)))
        throw std::runtime_error("NavMesh: bake failed while preparing path queries");
    baked->filter.setIncludeFlags(kWalkableFlag);
    baked->filter.setExcludeFlags(0);
    // These are the bounds of the baked grid, headroom included, and not a tight fit round the
    // polygons. Clamped and SearchExtents rely on the whole mesh lying inside them.
    baked->boundsMin = {polygons->bmin[0], polygons->bmin[1], polygons->bmin[2]};
    baked->boundsMax = {polygons->bmax[0], polygons->bmax[1], polygons->bmax[2]};
    baked->polygonCount = polygons->npolys;
    // Replaces the earlier bake in one step, now that nothing more can fail.
    baked_ = std::move(baked);
}

// The result is nearest to the point after clamping to the bounds. Nothing baked or no polygon
// found gives nullopt.
std::optional<glm::vec3> NavMesh::ClosestPoint(const glm::vec3& p) const {
    RequireFinite(p, "the point");
    if (!baked_) return std::nullopt;
    dtPolyRef ref = 0;
    glm::vec3 onMesh{0.0f};
    if (!baked_->Nearest(p, ref, onMesh)) return std::nullopt;
    return onMesh;
}

// Finds a corridor of polygons first and then the shortest line of corners through it. The path
// runs from the snapped start to the snapped end, so its ends can differ from the arguments;
// failure gives an empty path.
std::vector<glm::vec3> NavMesh::FindPath(const glm::vec3& start, const glm::vec3& end) const {
    RequireFinite(start, "the path start");
    RequireFinite(end, "the path end");
    if (!baked_) return {};

    dtPolyRef startRef = 0;
    dtPolyRef endRef = 0;
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    if (!baked_->Nearest(start, startRef, from) || !baked_->Nearest(end, endRef, to)) return {};

    dtPolyRef corridor[kMaxPathPolygons];
    int corridorSize = 0;
    const dtStatus status = baked_->query->findPath(startRef, endRef, &from.x, &to.x, &baked_->filter, corridor,
                                                    &corridorSize, kMaxPathPolygons);
    // A partial result still counts as success, so an unreachable end passes this test and is
    // handled next.
    if (dtStatusFailed(status) || corridorSize == 0) return {};

    // A partial corridor stops at the reachable polygon nearest the target: walk to the point of
    // that polygon nearest the target instead.
    if (corridor[corridorSize - 1] != endRef) {
        // Starts as the snapped end, which stays in use if the call below fails.
        glm::vec3 reachable = to;
        // Measured from the wanted end and not from `to`, which lies on a polygon the corridor
        // does not reach.
        const glm::vec3 target = baked_->Clamped(end);
        if (dtStatusSucceed(
                baked_->query->closestPointOnPoly(corridor[corridorSize - 1], &target.x, &reachable.x, nullptr)))
            to = reachable;
    }

    // Three floats for each corner: corner 2 sits at indices 6 to 8.
    float corners[kMaxPathPolygons * 3];
    int cornerCount = 0;
    // Pulls the corridor tight, leaving the two ends and the turns between them. The null
    // arguments decline per-corner flags and polygon references, which are not used here.
    if (dtStatusFailed(baked_->query->findStraightPath(&from.x, &to.x, corridor, corridorSize, corners, nullptr,
                                                       nullptr, &cornerCount, kMaxPathPolygons)))
        return {};

    std::vector<glm::vec3> path;
    path.reserve(static_cast<std::size_t>(cornerCount));
    for (int i = 0; i < cornerCount; ++i) path.emplace_back(corners[i * 3], corners[i * 3 + 1], corners[i * 3 + 2]);
    return path;
}

}  // namespace lumi::engine
