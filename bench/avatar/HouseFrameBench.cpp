// One headless frame of the house: Lumi idle on her animator, the aura gliding towards a
// mood colour, one walk always under way, and the mixer rendering into a null output.
#include "app/HouseSceneBuilder.h"
#include "avatar/AvatarMoodController.h"
#include "avatar/AvatarMovementController.h"
#include "core/ApplicationManager.h"
#include "engine/AudioMixer.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "platform/audio/NullAudioSink.h"
#include "platform/services/Services.h"

#include <benchmark/benchmark.h>

#include <glm/vec3.hpp>

#include <memory>

namespace {

void BM_HouseFrame(benchmark::State& state) {
    lumi::platform::Services services;
    lumi::platform::Services::SetCurrent(&services);
    {
        lumi::engine::Engine engine;
        lumi::engine::AudioMixer::Ensure()->SetSink(std::make_shared<lumi::platform::NullAudioSink>());
        engine.Scenes().RegisterScene(lumi::ApplicationManager::kHouseScene, lumi::HouseSceneBuilder::Build);
        engine.Scenes().LoadScene(lumi::ApplicationManager::kHouseScene);
        engine.Step(1.0f / 60);
        auto* mood = lumi::AvatarMoodController::Instance();
        auto* movement = lumi::AvatarMovementController::Instance();
        mood->smooth = 0.05f;  // a slow glide, so the aura changes every frame
        mood->SetNewMoodColor(255, 120, 40, 255, 30.0f, 5.0f);
        const glm::vec3 ends[] = {{3.5f, 0.0f, 2.0f}, {-3.0f, 0.0f, -2.5f}};
        int next = 0;
        long walks = 0;
        for (auto _ : state) {
            if (!movement->isAvatarMoving) {
                movement->MoveToLocation(ends[next], false);
                // A new colour with every walk keeps the glide from settling.
                mood->SetNewMoodColor(next ? 255 : 20, 120, next ? 40 : 230, 255, 30.0f, 5.0f);
                next = 1 - next;
                ++walks;
            }
            engine.Step(1.0f / 60);
        }
        state.counters["walks"] = static_cast<double>(walks);
        state.counters["components"] = static_cast<double>(engine.ComponentCount());
        engine.Shutdown();
    }
    lumi::platform::Services::SetCurrent(nullptr);
}
BENCHMARK(BM_HouseFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
