/*
 * Prepares a puzzle screen in two steps: Awake builds the persistent holder if there is none and
 * switches tweens to 2D, then Start copies the stored world, sub-world and level into the shared
 * GameState.
 */
#include "puzzle/BaseController.h"

#include "core/DonotDestroyOnLoad.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "platform/services/Services.h"
#include "platform/store/PlayerDataStore.h"
#include "puzzle/GameState.h"

namespace lumi {

void BaseController::Awake() {
    // The builder is optional; without one, no holder is made here.
    if (!DonotDestroyOnLoad::Instance() && donotDestroyOnLoad) donotDestroyOnLoad();
    // The puzzle screens animate in the plane of the screen.
    engine::Tween::Init2D(true);
}

void BaseController::Start() {
    auto& store = *platform::Services::Current().store;
    GameState& state = GameState::Current();
    state.currentWorld = store.GetPlayerDataInt("current_world");
    state.currentLevel = store.GetPlayerDataInt("current_level");
    state.currentSubWorld = store.GetPlayerDataInt("current_subworld");
    state.currentSubWorldName = "Puzzle";
}

void BaseController::OnApplicationPause(bool) { engine::Log::Message("On Application Pause"); }

}  // namespace lumi
