/*
 * Prepares the puzzle screens: waking sets up tweens for 2D, and starting copies the saved world,
 * level and sub-world from the player store into the shared GameState.
 */
#include "core/BaseController.h"

#include "core/DonotDestroyOnLoad.h"
#include "engine/Log.h"
#include "engine/Tween.h"
#include "platform/services/Services.h"
#include "puzzle/GameState.h"

namespace lumi {

void BaseController::Awake() {
    if (!DonotDestroyOnLoad::instance && donotDestroyOnLoad) donotDestroyOnLoad();
    // The puzzle screens animate in the plane of the screen.
    engine::Tween::Init2D(true);
}

// The platform services must already hold a store, as it is dereferenced at once. The sub-world
// name is fixed, not stored.
void BaseController::Start() {
    auto& store = *platform::Services::Current().store;
    GameState::currentWorld = store.GetPlayerDataInt("current_world");
    GameState::currentLevel = store.GetPlayerDataInt("current_level");
    GameState::currentSubWorld = store.GetPlayerDataInt("current_subworld");
    GameState::currentSubWorldName = "Puzzle";
}

void BaseController::OnApplicationPause(bool) { engine::Log::Message("On Application Pause"); }

}  // namespace lumi
