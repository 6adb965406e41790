// The house world headless: one frame with Lumi walking, two ladybugs flying, the cat on its
// path, every collider and trigger stepped and the camera's occlusion ray; one tap from the
// screen point to its routed action; and the ray cast alone. The engine frame of 1,000
// components and routines runs in the same program, as the yardstick the house frame is
// divided by.
#include "app/HouseSceneBuilder.h"
#include "avatar/AvatarMovementController.h"
#include "core/ApplicationManager.h"
#include "engine/AudioMixer.h"
#include "engine/Collider.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/PhysicsWorld.h"
#include "engine/Waits.h"
#include "house/EventManager.h"
#include "house/HouseEventsBuilder.h"
#include "house/LadyBugGen.h"
#include "house/RealCamera.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/prefs/SqliteDevicePrefs.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using lumi::engine::Engine;

struct Ticker : lumi::engine::Component {
    int ticks = 0;
    void Update() override { ++ticks; }
};

lumi::engine::Routine Forever(int& n) {
    for (;;) {
        ++n;
        co_await lumi::engine::NextFrame();
    }
}

void BM_EngineFrame(benchmark::State& state) {
    Engine engine;
    std::vector<int> counters(1000);
    for (int i = 0; i < 1000; ++i)
        lumi::engine::GameObject::Create("ticker")->AddComponent<Ticker>()->StartRoutine(Forever(counters[i]));
    engine.Step(1.0f / 60);
    for (auto _ : state) engine.Step(1.0f / 60);
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// The services and the loaded house, for one benchmark.
struct House {
    // withEvents: the house events too (the event manager, the action bar, the box's timeline), as the app builds them.
    explicit House(bool withEvents = false) {
        prefsFile = std::filesystem::temp_directory_path() / "lumi-bench-house.sqlite3";
        std::filesystem::remove(prefsFile);
        services.prefs = std::make_unique<lumi::platform::SqliteDevicePrefs>(prefsFile);
        services.store = std::make_unique<lumi::platform::PlayerDataStore>(*services.prefs);
        services.store->SetMemoryOnly(true);
        lumi::platform::Services::SetCurrent(&services);
        engine = std::make_unique<Engine>();
        lumi::engine::AudioMixer::Ensure()->SetSink(std::make_shared<lumi::platform::NullAudioSink>());
        if (withEvents)
            engine->Scenes().RegisterScene(
                lumi::ApplicationManager::kHouseScene,
                lumi::HouseSceneBuilder([](lumi::engine::Scene& scene) { lumi::HouseEventsBuilder::Build(scene); }));
        else
            engine->Scenes().RegisterScene(lumi::ApplicationManager::kHouseScene, lumi::HouseSceneBuilder::Build);
        engine->Scenes().LoadScene(lumi::ApplicationManager::kHouseScene);
        // As in the app: the manager is there, with the house on show.
        lumi::ApplicationManager::Instance()->currentSceneName = lumi::ApplicationManager::kHouseScene;
        engine->Step(1.0f / 60);
    }
    ~House() {
        engine->Shutdown();
        engine.reset();
        lumi::platform::Services::SetCurrent(nullptr);
        services.store.reset();
        services.prefs.reset();
        std::filesystem::remove(prefsFile);
    }
    std::filesystem::path prefsFile;
    lumi::platform::Services services;
    std::unique_ptr<Engine> engine;
};

void BM_HouseWorldFrame(benchmark::State& state) {
    House house(true);
    auto* gen = lumi::LadyBugGen::Instance();
    gen->LandPosParent = nullptr;  // no landing spot: both keep flying
    gen->Spawn();
    gen->Spawn();
    auto* movement = lumi::AvatarMovementController::Instance();
    const glm::vec3 ends[] = {{3.5f, 0.0f, 2.0f}, {-3.0f, 0.0f, -2.5f}};
    int next = 0;
    for (auto _ : state) {
        if (!movement->isAvatarMoving) {
            movement->MoveToLocation(ends[next], false);
            next = 1 - next;
        }
        house.engine->Step(1.0f / 60);
    }
    state.counters["colliders"] = static_cast<double>(lumi::engine::PhysicsWorld::Current().ColliderCount());
    state.counters["bugs"] = gen->curbugCount;
    state.counters["events"] = lumi::EventManager::Instance() ? 1 : 0;
}
BENCHMARK(BM_HouseWorldFrame)->Unit(benchmark::kMicrosecond);

// A tap on the doll: the ray, the routing and the raised ObjectTapped.
void BM_HouseTap(benchmark::State& state) {
    House house;
    auto* camera = lumi::RealCamera::Instance();
    const auto* doll = lumi::engine::GameObject::Find("JackInTheBoxDoll")->GetComponent<lumi::engine::Collider>();
    const auto point = camera->ToScreen(doll->WorldCenter()).value_or(glm::vec2(448, 445));
    for (auto _ : state) benchmark::DoNotOptimize(camera->TapAction(point));
}
BENCHMARK(BM_HouseTap)->Unit(benchmark::kMicrosecond);

// A tap on the floor beside her: as above, and the walk there it starts (a path query).
void BM_HouseTapFloorWalk(benchmark::State& state) {
    House house;
    auto* camera = lumi::RealCamera::Instance();
    const auto point = camera->ToScreen({0.6f, 0.0f, -1.0f}).value_or(glm::vec2(640, 600));
    for (auto _ : state) benchmark::DoNotOptimize(camera->TapAction(point));
}
BENCHMARK(BM_HouseTapFloorWalk)->Unit(benchmark::kMicrosecond);

void BM_HouseRaycast(benchmark::State& state) {
    House house;
    auto* camera = lumi::RealCamera::Instance();
    auto& world = lumi::engine::PhysicsWorld::Current();
    const auto [origin, direction] = camera->ScreenRay({640, 600});
    for (auto _ : state) benchmark::DoNotOptimize(world.Raycast(origin, direction, lumi::RealCamera::kTapDistance));
    state.counters["colliders"] = static_cast<double>(world.ColliderCount());
}
BENCHMARK(BM_HouseRaycast)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
