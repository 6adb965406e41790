/*
 * Keeps a target colour and moves the aura towards it a little each frame, while a routine runs
 * the gust of wind that comes with a mood. SetNewMoodColor only stores the target and starts the
 * wind; Update does the colouring. The first effect's colour is the state being moved, and the
 * second effect and both lights copy it.
 */
#include "avatar/AvatarMoodController.h"

#include "avatar/AuraEffect.h"
#include "avatar/AuraLight.h"
#include "avatar/AvatarEvents.h"
#include "avatar/WindZone.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Waits.h"

#include <glm/common.hpp>

#include <algorithm>
#include <cmath>

namespace lumi {

void AvatarMoodController::SetNewMoodColor(int r, int g, int b, int a, float windForce, float windTime) {
    // Listeners get the numbers as asked, before clamping: a red of 300 is reported as 300 but
    // shown as 255.
    engine::Engine::Current().Events().Raise(MoodChanged{r, g, b, a, windForce, windTime});
    rValue = static_cast<float>(std::clamp(r, 0, 255)) / 255.0f;
    gValue = static_cast<float>(std::clamp(g, 0, 255)) / 255.0f;
    bValue = static_cast<float>(std::clamp(b, 0, 255)) / 255.0f;
    StartRoutine(ShowWind(windForce, windTime));
}

engine::Routine AvatarMoodController::ShowWind(float windForce, float time) {
    if (!std::isfinite(windForce)) {
        engine::Log::Warning("Wind force is not a number; the breeze stays");
        // The breeze is scaled up to 5 so that the division by 50 below gives 0.1 again.
        windForce = kBreeze * 50.0f;
    }
    if (!std::isfinite(time) || time < 0.0f) time = 0.0f;
    if (auto* zone = wind.Get()) zone->windMain = zone->windTurbulence = windForce / 50.0f;
    co_await engine::WaitForSeconds(time);
    if (auto* zone = wind.Get()) zone->windMain = zone->windTurbulence = kBreeze;
}

void AvatarMoodController::Update() {
    AuraEffect* first = effect1.Get();
    if (!first) return;
    glm::vec4 current = first->color;
    // With smooth at 1 and a frame of 0.02 s, the colour covers 2% of what remains. The upper
    // limit keeps a long frame from overshooting the target.
    float factor = std::clamp(smooth * engine::Engine::Current().Time().deltaTime, 0.0f, 1.0f);
    glm::vec4 next{glm::mix(current.r, rValue, factor), glm::mix(current.g, gValue, factor),
                   glm::mix(current.b, bValue, factor), current.a};
    if (next == current) return;
    for (AuraEffect* effect : {first, effect2.Get()}) {
        if (!effect) continue;
        effect->color = next;
        effect->ApplyColor(next);
        if (AuraLight* light = effect->Light()) light->color = next;
    }
}

}  // namespace lumi
