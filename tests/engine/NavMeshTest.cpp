/*
 * Bakes walkable meshes from floor triangles and box obstacles, then checks the paths and nearest
 * points they return. Helpers build a standard room and measure paths: their length, and whether
 * any sample falls inside a possibly turned box. Queries on a baked mesh answer with the nearest
 * reachable point when the target cannot be reached, and before a bake they return nothing. Bad
 * input makes Bake throw and leaves the earlier mesh in use, which the failure table checks after
 * each attempt.
 */
#include "engine/NavMesh.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lumi::engine {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// Bake resolution plus contour simplification.
constexpr float kTolerance = 0.1f;

// A 10 x 6 m floor, its triangles facing up or (clockwise) down.
NavMeshBuildInput Room(bool clockwise = false) {
    NavMeshBuildInput input;
    input.AddFloorRectangle({0.0f, 0.0f}, {10.0f, 6.0f});
    // Swapping two corners of each triangle reverses its winding and leaves the covered area as it
    // was.
    if (clockwise)
        for (std::size_t t = 0; t < input.floorIndices.size(); t += 3)
            std::swap(input.floorIndices[t + 1], input.floorIndices[t + 2]);
    return input;
}

bool InsideBox(const NavMeshBuildInput::Box& box, const glm::vec3& p) {
    const glm::quat turn = glm::angleAxis(box.yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    // Moves the point into the box's own frame by undoing the yaw about its centre, so a turned
    // box can be tested like an upright one.
    const glm::vec3 local = glm::inverse(turn) * (p - box.center);
    return std::abs(local.x) < box.halfExtents.x && std::abs(local.z) < box.halfExtents.z;
}

// Samples every segment of the path every centimetre.
bool PathCrossesBox(const std::vector<glm::vec3>& path, const NavMeshBuildInput::Box& box) {
    // Written as i + 1 < size because size() - 1 would wrap round for an empty path.
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        const float length = glm::distance(path[i], path[i + 1]);
        // At least one step, since two equal points would otherwise lead to a division by zero
        // below.
        const int steps = std::max(1, static_cast<int>(length / 0.01f));
        for (int s = 0; s <= steps; ++s) {
            const glm::vec3 p = glm::mix(path[i], path[i + 1], static_cast<float>(s) / steps);
            // The sample is taken at the height of the box's centre, so only the plan view
            // decides.
            if (InsideBox(box, glm::vec3(p.x, box.center.y, p.z))) return true;
        }
    }
    return false;
}

float PathLength(const std::vector<glm::vec3>& path) {
    float total = 0.0f;
    for (std::size_t i = 0; i + 1 < path.size(); ++i) total += glm::distance(path[i], path[i + 1]);
    return total;
}

// Each axis is compared by itself, so a failure says which one is off.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = kTolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// One obstacle in the middle of the room, with the floor's winding as a second variable: a floor
// that faces down must bake to a mesh just as usable.
struct DetourCase {
    const char* name;
    NavMeshBuildInput::Box box;
    bool clockwiseFloor;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the raw bytes
// of the struct.
void PrintTo(const DetourCase& c, std::ostream* out) { *out << c.name; }

class NavMeshDetourTest : public testing::TestWithParam<DetourCase> {};

TEST_P(NavMeshDetourTest, PathGoesAroundTheBoxAndEndsAtTheTarget) {
    const DetourCase& c = GetParam();
    NavMeshBuildInput input = Room(c.clockwiseFloor);
    input.obstacles.push_back(c.box);
    NavMesh mesh;
    mesh.Bake(input);

    const glm::vec3 start{1.0f, 0.0f, 3.0f};
    const glm::vec3 end{9.0f, 0.0f, 3.0f};
    const std::vector<glm::vec3> path = mesh.FindPath(start, end);

    // Two points would be a straight line; a detour needs at least one corner between start and
    // end. It is an assertion because front() and back() below need a path that is not empty.
    ASSERT_GE(path.size(), 3u) << "a straight line would cross the box";
    ExpectNear(path.front(), start);
    ExpectNear(path.back(), end);
    EXPECT_FALSE(PathCrossesBox(path, c.box));
    // The direct distance is 8 m, so a path that merely brushes past the box does not count as a
    // detour.
    EXPECT_GT(PathLength(path), glm::distance(start, end) + 0.5f);
}

// The last argument turns the case name into part of the test name, so names must be unique and
// hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    NavMesh, NavMeshDetourTest,
    testing::Values(DetourCase{"AxisAligned", {{5.0f, 0.5f, 3.0f}, {0.5f, 0.5f, 2.0f}, 0.0f}, false},
                    DetourCase{"Turned", {{5.0f, 0.5f, 3.0f}, {0.4f, 0.5f, 1.8f}, 0.6f}, false},
                    DetourCase{"ClockwiseFloor", {{5.0f, 0.5f, 3.0f}, {0.5f, 0.5f, 2.0f}, 0.0f}, true}),
    [](const testing::TestParamInfo<DetourCase>& info) { return std::string(info.param.name); });

TEST(NavMeshTest, BoxHighAboveTheAgentDoesNotBlock) {
    NavMeshBuildInput input = Room();
    // The shelf covers the whole depth of the room, z 0 to 6. If it blocked at all there would be
    // no way past it, so a path of two points shows that it was ignored.
    input.AddObstacle({5.0f, 2.5f, 3.0f}, {0.5f, 0.2f, 3.0f});  // a shelf at 2.3 m, the agent is 1.6 m tall
    NavMesh mesh;
    mesh.Bake(input);
    EXPECT_EQ(mesh.FindPath({1.0f, 0.0f, 3.0f}, {9.0f, 0.0f, 3.0f}).size(), 2u);
}

TEST(NavMeshTest, UnreachableTargetsResolveToTheNearestReachablePoint) {
    NavMeshBuildInput input = Room();
    const NavMeshBuildInput::Box box{{5.0f, 0.5f, 3.0f}, {0.5f, 0.5f, 2.0f}, 0.0f};
    input.obstacles.push_back(box);
    // The main floor ends at x 10, so 2 m of nothing lie between it and the island.
    input.AddFloorRectangle({12.0f, 2.0f}, {14.0f, 4.0f});  // an island with no way onto it
    NavMesh mesh;
    mesh.Bake(input);
    const glm::vec3 start{1.0f, 0.0f, 3.0f};

    // Off the floor: the nearest point keeps the agent's radius from the edge.
    ExpectNear(mesh.ClosestPoint({9.9f, 0.0f, 8.0f}).value(), {9.75f, 0.0f, 5.75f});

    // Inside the box: the nearest free point is just behind its near side; the agent walks round.
    const glm::vec3 behindBox{5.75f, 0.0f, 3.0f};
    // x 5.1 is just past the middle, so the far side as seen from the start is the nearer one: 5.5
    // plus the 0.25 m radius gives 5.75.
    ExpectNear(mesh.ClosestPoint({5.1f, 0.0f, 3.0f}).value(), behindBox);
    const std::vector<glm::vec3> intoBox = mesh.FindPath(start, {5.1f, 0.0f, 3.0f});
    ASSERT_FALSE(intoBox.empty());
    ExpectNear(intoBox.back(), behindBox);
    EXPECT_FALSE(PathCrossesBox(intoBox, box));

    // On the island: the mesh is there, but the path stops at the main floor's edge.
    ExpectNear(mesh.ClosestPoint({13.0f, 0.0f, 3.0f}).value(), {13.0f, 0.0f, 3.0f});
    const std::vector<glm::vec3> toIsland = mesh.FindPath(start, {13.0f, 0.0f, 3.0f});
    ASSERT_FALSE(toIsland.empty());
    // The path ends at the main floor's edge less the radius, at the target's own z, as close as
    // the agent can get.
    ExpectNear(toIsland.back(), {9.75f, 0.0f, 3.0f});
    // Comparing the end of a path with ClosestPoint shows whether the target's part of the mesh
    // was reached. Here they are 13 - 9.75 = 3.25 m apart.
    EXPECT_GT(glm::distance(toIsland.back(), *mesh.ClosestPoint({13.0f, 0.0f, 3.0f})), 1.0f);
    // For the box both queries agree on the same point, because the free floor around it is
    // connected to the start.
    EXPECT_LT(glm::distance(intoBox.back(), *mesh.ClosestPoint({5.1f, 0.0f, 3.0f})), 0.01f);
}

// However far off the mesh a point lies, the queries answer with the nearest corner of the
// room (a search that grew with the distance used to run for ever).
TEST(NavMeshTest, FarPointsResolveToTheNearestCorner) {
    struct Case {
        glm::vec3 far;
        glm::vec3 corner;
    };
    // The largest finite float is still a valid coordinate, so it must be answered and not
    // refused, although its square overflows to infinity.
    const float huge = std::numeric_limits<float>::max();
    // Each corner is the room's own corner moved in by 0.25 m on x and z; the height of the far
    // point makes no difference to which one is chosen.
    const Case cases[] = {
        {{1e9f, 0.0f, -1e9f}, {9.75f, 0.0f, 0.25f}},
        {{-huge, -huge, huge}, {0.25f, 0.0f, 5.75f}},
        {{-1e6f, 1e6f, -1e6f}, {0.25f, 0.0f, 0.25f}},
    };
    NavMesh mesh;
    mesh.Bake(Room());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.far.x) + " " + testing::PrintToString(c.far.z));
        ExpectNear(mesh.ClosestPoint(c.far).value(), c.corner);
        const std::vector<glm::vec3> path = mesh.FindPath({5.0f, 0.0f, 3.0f}, c.far);
        // Stops the test before back() is called on an empty path.
        ASSERT_FALSE(path.empty());
        ExpectNear(path.back(), c.corner);
    }
}

TEST(NavMeshTest, NonFiniteInputIsRefused) {
    NavMesh mesh;
    NavMeshBuildInput bad = Room();
    // A single bad height in one vertex must be enough to refuse the whole input.
    bad.floorVertices[2].y = kNaN;
    EXPECT_THROW(mesh.Bake(bad), std::invalid_argument);
    bad = Room();
    bad.AddObstacle({5.0f, 0.5f, kNaN}, {0.5f, 0.5f, 0.5f});
    EXPECT_THROW(mesh.Bake(bad), std::invalid_argument);

    // Baked first, so that the queries run against a real mesh; without one, finite points would
    // just get empty answers.
    mesh.Bake(Room());
    const glm::vec3 ok{1.0f, 0.0f, 1.0f};
    const glm::vec3 nan{kNaN, 0.0f, 1.0f};
    const glm::vec3 inf{1.0f, std::numeric_limits<float>::infinity(), 1.0f};
    EXPECT_THROW(mesh.FindPath(nan, ok), std::invalid_argument);
    EXPECT_THROW(mesh.FindPath(ok, inf), std::invalid_argument);
    EXPECT_THROW(mesh.ClosestPoint(nan), std::invalid_argument);
}

TEST(NavMeshTest, InputThatCannotBakeGivesAClearErrorAndKeepsTheOldMesh) {
    // The flag separates input that is malformed or out of limits from input that is well formed
    // but leaves no walkable floor.
    struct Case {
        const char* name;
        NavMeshBuildInput input;
        const char* message;
        bool invalidArgument;
    };
    NavMeshBuildInput empty;
    NavMeshBuildInput badIndex = Room();
    // The single rectangle has 4 vertices, so 3 is its highest valid index.
    badIndex.floorIndices[4] = 99;
    NavMeshBuildInput narrow;
    // The strip is 0.3 m wide, but a clearance of 0.25 m from both edges already takes up 0.5 m.
    narrow.AddFloorRectangle({0.0f, 0.0f}, {0.3f, 5.0f});
    NavMeshBuildInput covered = Room();
    // Reaches from x -1 to 11 and z -1 to 7, beyond the room on all sides.
    covered.AddObstacle({5.0f, 0.5f, 3.0f}, {6.0f, 0.5f, 4.0f});
    NavMeshBuildInput huge;
    huge.AddFloorRectangle({0.0f, 0.0f}, {100000.0f, 100000.0f});
    NavMeshBuildInput noRadius = Room();
    noRadius.agentRadius = 0.0f;
    const Case cases[] = {
        {"empty floor", empty, "no triangles", true},
        {"index out of range", badIndex, "outside the 4 vertices", true},
        {"narrower than the agent", narrow, "nothing is walkable", false},
        {"covered by an obstacle", covered, "nothing is walkable", false},
        {"grid too large", huge, "too large", true},
        {"zero radius", noRadius, "agentRadius", true},
    };

    NavMesh mesh;
    // Baked once, outside the loop, so this same mesh has to survive all the failed bakes in turn.
    mesh.Bake(Room());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            mesh.Bake(c.input);
            ADD_FAILURE() << "baked";
        } catch (const std::invalid_argument& error) {
            // std::invalid_argument derives from std::logic_error and not from std::runtime_error,
            // so each handler sees only its own kind and the flag can be checked in both.
            EXPECT_TRUE(c.invalidArgument);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        } catch (const std::runtime_error& error) {
            EXPECT_FALSE(c.invalidArgument);
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        // Nothing stands in the old room, so its answer is the straight line with just the two end
        // points.
        EXPECT_EQ(mesh.FindPath({1.0f, 0.0f, 1.0f}, {9.0f, 0.0f, 5.0f}).size(), 2u) << "the old mesh is gone";
    }
}

TEST(NavMeshTest, QueriesBeforeABakeFindNothing) {
    // Declared const, which also requires that the queries can be called on a mesh that must not
    // change.
    const NavMesh mesh;
    EXPECT_FALSE(mesh.IsBaked());
    EXPECT_TRUE(mesh.FindPath({0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}).empty());
    EXPECT_FALSE(mesh.ClosestPoint({0.0f, 0.0f, 0.0f}).has_value());
}

}  // namespace
}  // namespace lumi::engine
