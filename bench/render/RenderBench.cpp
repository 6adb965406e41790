// The renderer at 1280x720 offscreen: an empty frame (clear, then wait for the GPU, as a swap
// would) and a frame of one skinned mesh of 10,000 triangles bent by 4 joints a vertex. The
// GL renderer's name is each benchmark's label. On llvmpipe pin it as the app would run:
//   LP_NUM_THREADS=2 taskset -c 0,1 build-bench/bench/lumi_bench_render
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Mesh.h"
#include "engine/SkinnedMeshRenderer.h"
#include "render/OffscreenRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace lumi;

namespace {

std::unique_ptr<render::OffscreenRenderer> MakeRenderer(benchmark::State& state) {
    std::string error;
    auto offscreen = render::OffscreenRenderer::TryCreate(error);
    if (!offscreen)
        state.SkipWithError(("no GL context: " + error).c_str());
    else
        state.SetLabel(offscreen->renderer().RendererName());
    return offscreen;
}

void BM_ClearFrame(benchmark::State& state) {
    engine::Engine engine;
    auto offscreen = MakeRenderer(state);
    if (!offscreen) return;
    render::Renderer& renderer = offscreen->renderer();
    for (auto _ : state) {
        renderer.DrawFrame();
        renderer.gpu().Finish();
    }
}
BENCHMARK(BM_ClearFrame)->Unit(benchmark::kMillisecond);

// A sheet of 50 x 100 quads (10,000 triangles) in front of the camera; each vertex blends the
// four bones of its column band, and the bones sway every frame.
void BM_SkinnedFrame10kTriangles(benchmark::State& state) {
    engine::Engine engine;
    auto offscreen = MakeRenderer(state);
    if (!offscreen) return;
    render::Renderer& renderer = offscreen->renderer();

    auto* cameraObject = engine::GameObject::Create("Main Camera");
    cameraObject->tag = "MainCamera";
    cameraObject->transform().localPosition = {0.0f, 0.0f, 3.0f};
    cameraObject->AddComponent<engine::Camera>()->LookAt(glm::vec3(0.0f));

    constexpr int kColumns = 100, kRows = 50, kBones = 8;
    auto mesh = std::make_shared<engine::Mesh>();
    for (int r = 0; r <= kRows; ++r)
        for (int c = 0; c <= kColumns; ++c) {
            const float u = static_cast<float>(c) / kColumns, v = static_cast<float>(r) / kRows;
            mesh->positions.emplace_back(u * 3.0f - 1.5f, v * 1.6f - 0.8f, 0.0f);
            mesh->normals.emplace_back(0.0f, 0.0f, 1.0f);
            mesh->colors.emplace_back(0.9f, 0.6f, 0.5f, 1.0f);
            const auto first = static_cast<unsigned>(u * (kBones - 4));
            mesh->joints.emplace_back(first, first + 1, first + 2, first + 3);
            mesh->weights.emplace_back(0.4f, 0.3f, 0.2f, 0.1f);
        }
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c) {
            const auto i = static_cast<std::uint32_t>(r * (kColumns + 1) + c);
            const auto below = i + kColumns + 1;
            for (std::uint32_t index : {i, i + 1, below + 1, i, below + 1, below}) mesh->indices.push_back(index);
        }
    auto* root = engine::GameObject::Create("Skinned");
    auto* skin = root->AddComponent<engine::SkinnedMeshRenderer>();
    skin->mesh = mesh;
    for (int b = 0; b < kBones; ++b) {
        auto* bone = engine::GameObject::Create("bone" + std::to_string(b));
        bone->transform().SetParent(&root->transform(), false);
        skin->bones.emplace_back(bone);
        skin->inverseBindMatrices.emplace_back(1.0f);
    }

    int frame = 0;
    for (auto _ : state) {
        for (int b = 0; b < kBones; ++b)
            skin->bones[static_cast<std::size_t>(b)]->transform().localPosition = {
                0.0f, 0.05f * std::sin(0.1f * static_cast<float>(frame + b)), 0.0f};
        ++frame;
        renderer.DrawFrame();
        renderer.gpu().Finish();
    }
    state.counters["triangles"] = static_cast<double>(mesh->indices.size() / 3);
}
BENCHMARK(BM_SkinnedFrame10kTriangles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
