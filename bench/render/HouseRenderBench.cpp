// The house drawn offscreen at 1280x720, as `make bench` measures it: Lumi idling on her
// animator, her mouth moving as in lip sync and the aura gliding between moods; 300 frames after
// 60 to warm up, each an engine step, the drawing and a wait for the GPU (as a swap would). Per
// quality level: the frame's mean and 95th percentile and their ratio to a clear-and-swap frame
// at that level (nothing drawn, yet cleared and put on the screen the way that level does it);
// at level 0 the cost each extra skinned Lumi adds; and the CPU time of one character's animation
// and joint matrices. The GL renderer's name is each benchmark's label. On llvmpipe pin it as
// the app would run:
//   LP_NUM_THREADS=2 taskset -c 0,1 build-bench/bench/lumi_bench_house_render
#include "app/HouseSceneBuilder.h"
#include "avatar/AuraEffect.h"
#include "avatar/AvatarCharacter.h"
#include "avatar/AvatarMoodController.h"
#include "core/ApplicationManager.h"
#include "engine/Animator.h"
#include "engine/AudioMixer.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/GltfModel.h"
#include "engine/QualitySettings.h"
#include "engine/SkinnedMeshRenderer.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "render/OffscreenRenderer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

using namespace lumi;

namespace {

constexpr int kWarmUp = 60;
constexpr int kFrames = 300;
constexpr float kStep = 1.0f / 60.0f;

struct Timing {
    double mean = 0.0, p95 = 0.0;  // milliseconds
};

template <typename F>
Timing Measure(F&& frame) {
    for (int i = 0; i < kWarmUp; ++i) frame();
    std::vector<double> ms;
    ms.reserve(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const auto start = std::chrono::steady_clock::now();
        frame();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    Timing t;
    for (double m : ms) t.mean += m;
    t.mean /= static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    t.p95 = ms[static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(ms.size()))) - 1];
    return t;
}

// The house scene with its Lumi, the extra Lumis made beside her on request.
class House {
public:
    explicit House(benchmark::State& state) {
        // The house's toys read and write the player's data, as in the app.
        prefsFile_ = std::filesystem::temp_directory_path() / "lumi-bench-house-render.sqlite3";
        std::filesystem::remove(prefsFile_);
        services_.prefs = std::make_unique<platform::SqliteDevicePrefs>(prefsFile_);
        services_.store = std::make_unique<platform::PlayerDataStore>(*services_.prefs);
        services_.store->SetMemoryOnly(true);
        platform::Services::SetCurrent(&services_);
        engine_ = std::make_unique<engine::Engine>();
        std::string error;
        offscreen_ = render::OffscreenRenderer::TryCreate(error);
        if (!offscreen_) {
            state.SkipWithError(("no GL context: " + error).c_str());
            return;
        }
        state.SetLabel(offscreen_->renderer().RendererName());
        engine::AudioMixer::Ensure()->SetSink(std::make_shared<platform::NullAudioSink>());
        engine_->Scenes().RegisterScene(ApplicationManager::kHouseScene, HouseSceneBuilder::Build);
        engine_->Scenes().LoadScene(ApplicationManager::kHouseScene);
        engine_->Step(kStep);
        mood_ = AvatarMoodController::Instance();
        mood_->smooth = 0.3f;
        if (auto* lumi = engine::GameObject::Find("Lumi")) characters_.push_back(lumi->GetComponent<AvatarCharacter>());
    }
    ~House() {
        characters_.clear();
        if (engine_) engine_->Shutdown();
        offscreen_.reset();
        engine_.reset();
        platform::Services::SetCurrent(nullptr);
        services_.store.reset();
        services_.prefs.reset();
        std::filesystem::remove(prefsFile_);
    }
    bool ready() const { return offscreen_ != nullptr; }
    render::Renderer& renderer() { return offscreen_->renderer(); }

    void SetLevel(int level) {
        engine_->RunState<engine::QualitySettings>() = engine::QualitySettings::ForLevel(level);
    }
    engine::QualitySettings& quality() { return engine_->RunState<engine::QualitySettings>(); }

    // Another Lumi beside the first, idling, talking and glowing like her.
    void AddLumi() {
        auto* first = engine::GameObject::Find("Lumi");
        auto* lumi = engine::GameObject::Create("Lumi" + std::to_string(characters_.size()));
        const float side = characters_.size() % 2 ? 1.0f : -1.0f;
        lumi->transform().localPosition =
            first->transform().position() +
            glm::vec3(0.7f * side * static_cast<float>((characters_.size() + 1) / 2), 0, -0.4f);
        lumi->AddComponent<engine::Animator>();
        auto* character = lumi->AddComponent<AvatarCharacter>();
        character->WearModel(*engine::GltfModel::Load("models/lumi.gltf"));
        auto* aura = engine::GameObject::Create("Aura");
        aura->transform().SetParent(&lumi->transform(), false);
        aura->AddComponent<AuraEffect>()->ApplyColor({0.9f, 0.4f, 0.2f, 1.0f});
        characters_.push_back(character);
    }

    void Frame() {
        const double t = engine_->Time().time;
        // Lip sync's shapes, as a voice would move them.
        const float open = 0.5f + 0.5f * static_cast<float>(std::sin(t * 14.0));
        for (AvatarCharacter* c : characters_) {
            c->SetMorph("mouth_open", open);
            c->SetMorph("mouth_wide", 1.0f - open);
        }
        // A new mood every two seconds keeps the aura gliding.
        if (++frames_ % 120 == 1) mood_->SetNewMoodColor(frames_ % 240 == 1 ? 255 : 40, 120, 200, 255, 20.0f, 1.0f);
        engine_->Step(kStep);
        renderer().DrawFrame();
        renderer().gpu().Finish();
    }

private:
    std::filesystem::path prefsFile_;
    platform::Services services_;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<render::OffscreenRenderer> offscreen_;
    AvatarMoodController* mood_ = nullptr;
    std::vector<AvatarCharacter*> characters_;
    long frames_ = 0;
};

// A frame with nothing to draw that still clears and presents as a frame at `quality` must: its
// 3D target at the level's scale and samples cleared, scaled or resolved onto the screen, and the
// (empty) UI pass over it. Straight onto the screen when the level needs no target of its own.
Timing ClearFrame(render::Renderer& renderer, const engine::QualitySettings& quality) {
    engine::Engine empty;  // current while it lives: no scene, no camera, no UI
    auto& plain = empty.RunState<engine::QualitySettings>();
    plain.renderScale = quality.renderScale;
    plain.msaaSamples = quality.msaaSamples;
    plain.smoothEdges = quality.smoothEdges;
    return Measure([&] {
        renderer.DrawFrame();
        renderer.gpu().Finish();
    });
}

void BM_ClearAndSwap(benchmark::State& state) {
    std::string error;
    auto offscreen = render::OffscreenRenderer::TryCreate(error);
    if (!offscreen) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    state.SetLabel(offscreen->renderer().RendererName());
    for (auto _ : state) {
        engine::QualitySettings screen;  // full scale, no multisampling: cleared straight onto the screen
        screen.msaaSamples = 1;
        screen.smoothEdges = false;
        const Timing t = ClearFrame(offscreen->renderer(), screen);
        state.counters["mean_ms"] = t.mean;
        state.counters["p95_ms"] = t.p95;
    }
}
BENCHMARK(BM_ClearAndSwap)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_HouseFrame(benchmark::State& state) {
    House house(state);
    if (!house.ready()) return;
    const int level = static_cast<int>(state.range(0));
    for (auto _ : state) {
        house.SetLevel(level);
        const Timing t = Measure([&] { house.Frame(); });
        state.counters["mean_ms"] = t.mean;
        state.counters["p95_ms"] = t.p95;
        const Timing clear = ClearFrame(house.renderer(), engine::QualitySettings::ForLevel(level));
        state.counters["clear_ms"] = clear.mean;
        state.counters["x_clear"] = t.mean / clear.mean;
    }
}
BENCHMARK(BM_HouseFrame)->ArgName("level")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kMillisecond);

// Where a level's frame goes: its mean with one of its features changed at a time (the
// difference to the unchanged frame is that feature's cost). The variants take turns over three
// rounds and each keeps its best round, so a load that comes and goes on a shared machine sways
// them alike. Slow, so only run when asked for with the program's own flag --costs.
void BM_LevelCosts(benchmark::State& state) {
    House house(state);
    if (!house.ready()) return;
    const int level = static_cast<int>(state.range(0));
    struct Variant {
        const char* name;
        void (*change)(engine::QualitySettings&);
    };
    const Variant variants[] = {
        {"as_is", [](engine::QualitySettings&) {}},
        {"msaa4", [](engine::QualitySettings& q) { q.msaaSamples = 4, q.smoothEdges = false; }},
        {"no_smoothing", [](engine::QualitySettings& q) { q.smoothEdges = false; }},
        {"no_shadows", [](engine::QualitySettings& q) { q.shadowMapSize = 0; }},
        {"hard_shadows", [](engine::QualitySettings& q) { q.softShadows = false; }},
        {"shadow1024", [](engine::QualitySettings& q) { q.shadowMapSize = std::min(q.shadowMapSize, 1024); }},
        {"no_aura", [](engine::QualitySettings& q) { q.particleDensity = 0.0f, q.auraGlow = false; }},
        {"scale075", [](engine::QualitySettings& q) { q.renderScale = 0.75f; }},
        {"full_scale", [](engine::QualitySettings& q) { q.renderScale = 1.0f; }},
        {"textures", [](engine::QualitySettings& q) { q.meshTextures = true; }},
        {"no_textures", [](engine::QualitySettings& q) { q.meshTextures = false; }},
    };
    constexpr int kRounds = 3, kShortWarmUp = 15, kShortFrames = 60;
    for (auto _ : state) {
        std::vector<double> best(std::size(variants), 1e9);
        for (int round = 0; round < kRounds; ++round)
            for (std::size_t i = 0; i < std::size(variants); ++i) {
                house.SetLevel(level);
                variants[i].change(house.quality());
                for (int f = 0; f < kShortWarmUp; ++f) house.Frame();
                const auto start = std::chrono::steady_clock::now();
                for (int f = 0; f < kShortFrames; ++f) house.Frame();
                const double mean =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
                    kShortFrames;
                best[i] = std::min(best[i], mean);
            }
        for (std::size_t i = 0; i < std::size(variants); ++i) state.counters[variants[i].name] = best[i];
    }
}

// At level 0: the frame with 1, 2 or 4 Lumis, and what each one past the first adds.
void BM_ExtraCharacters(benchmark::State& state) {
    House house(state);
    if (!house.ready()) return;
    const int lumis = static_cast<int>(state.range(0));
    for (auto _ : state) {
        house.SetLevel(0);
        const Timing one = Measure([&] { house.Frame(); });
        for (int i = 1; i < lumis; ++i) house.AddLumi();
        const Timing many = lumis > 1 ? Measure([&] { house.Frame(); }) : one;
        state.counters["mean_ms"] = many.mean;
        state.counters["p95_ms"] = many.p95;
        state.counters["per_extra_ms"] = lumis > 1 ? (many.mean - one.mean) / (lumis - 1) : 0.0;
    }
}
BENCHMARK(BM_ExtraCharacters)->ArgName("lumis")->Arg(1)->Arg(2)->Arg(4)->Iterations(1)->Unit(benchmark::kMillisecond);

// One character's animation and joint matrices on the CPU, no drawing: the animator's three
// layers (idle, and a wave on the gesture layer), the pose, the morphs and every skinned mesh's
// matrices.
void BM_CharacterPoseCpu(benchmark::State& state) {
    engine::Engine engine;
    auto* lumi = engine::GameObject::Create("Lumi");
    auto* animator = lumi->AddComponent<engine::Animator>();
    auto* character = lumi->AddComponent<AvatarCharacter>();
    character->WearModel(*engine::GltfModel::Load("models/lumi.gltf"));
    std::vector<engine::SkinnedMeshRenderer*> meshes;
    for (auto& ref : character->skinnedMeshes)
        if (ref) meshes.push_back(ref.Get());
    std::vector<glm::mat4> joints;
    engine.Step(kStep);
    long frame = 0;
    for (auto _ : state) {
        if (++frame % 150 == 1) animator->CrossFadeInFixedTime("wave", 0.3f, 2);
        engine.Step(kStep);
        for (auto* mesh : meshes) {
            mesh->JointMatrices(joints, 64);
            benchmark::DoNotOptimize(joints.data());
        }
    }
    state.counters["bones"] = static_cast<double>(meshes.empty() ? 0 : meshes.front()->bones.size());
}
BENCHMARK(BM_CharacterPoseCpu)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args;
    bool costs = false;
    for (int i = 0; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--costs")
            costs = true;
        else
            args.push_back(argv[i]);
    }
    if (costs)
        benchmark::RegisterBenchmark("BM_LevelCosts", BM_LevelCosts)
            ->ArgName("level")
            ->Arg(0)
            ->Arg(2)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
