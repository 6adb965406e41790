/*
 * Measures baking a navigation mesh for a small furnished house and querying it afterwards. One
 * fixed floor plan feeds all the benchmarks, so their figures describe the same geometry. The bake
 * is timed on a new mesh each iteration, while the path and closest-point queries bake once before
 * their loops and time only the lookups.
 */
#include "engine/NavMesh.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

using lumi::engine::NavMesh;
using lumi::engine::NavMeshBuildInput;

// An 8 x 6 m house floor with its furniture.
NavMeshBuildInput House() {
    NavMeshBuildInput input;
    input.AddFloorRectangle({0.0f, 0.0f}, {8.0f, 6.0f});
    input.AddObstacle({1.0f, 0.4f, 1.0f}, {0.8f, 0.4f, 0.5f});        // sofa
    input.AddObstacle({4.0f, 0.375f, 3.0f}, {0.6f, 0.375f, 0.6f});    // table
    input.AddObstacle({7.2f, 1.0f, 0.5f}, {0.6f, 1.0f, 0.3f});        // wardrobe
    input.AddObstacle({6.5f, 0.3f, 4.5f}, {1.0f, 0.3f, 0.7f}, 0.4f);  // bed, turned
    input.AddObstacle({2.5f, 0.5f, 5.5f}, {0.8f, 0.5f, 0.25f});       // shelf by the wall
    return input;
}

// Argument: the cell size in centimetres (5 is the default, 10 halves the grid each way).
void BM_BakeHouse(benchmark::State& state) {
    NavMeshBuildInput input = House();
    // The argument is a whole number, so centimetres become metres here: 5 gives 0.05 and 10 gives
    // 0.10.
    input.cellSize = static_cast<float>(state.range(0)) / 100.0f;
    for (auto _ : state) {
        NavMesh mesh;
        mesh.Bake(input);
        benchmark::DoNotOptimize(mesh.PolygonCount());
    }
}
BENCHMARK(BM_BakeHouse)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_PathAcrossHouse(benchmark::State& state) {
    NavMesh mesh;
    mesh.Bake(House());
    // A straight path has just its two ends. Fewer than three points means no corner was turned,
    // or no path was found, and the timing would not stand for a walk round obstacles.
    if (mesh.FindPath({0.5f, 0.0f, 2.5f}, {7.5f, 0.0f, 2.0f}).size() < 3) {
        state.SkipWithError("the path should bend round the furniture");
        return;
    }
    for (auto _ : state) {
        std::vector<glm::vec3> path = mesh.FindPath({0.5f, 0.0f, 2.5f}, {7.5f, 0.0f, 2.0f});
        benchmark::DoNotOptimize(path.data());
    }
}
BENCHMARK(BM_PathAcrossHouse)->Unit(benchmark::kMicrosecond);

void BM_ClosestPoint(benchmark::State& state) {
    NavMesh mesh;
    mesh.Bake(House());
    // This point lies within the table's footprint, so the query can't simply hand back a spot on
    // open floor.
    for (auto _ : state) benchmark::DoNotOptimize(mesh.ClosestPoint({4.1f, 0.0f, 3.1f}));
}
BENCHMARK(BM_ClosestPoint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
