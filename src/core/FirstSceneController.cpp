/*
 * Runs the menu scene's frame rate and back key. The current controller and the "key already used"
 * flag live in the engine's run state, while the dialog query is a static that outlasts a run.
 */
#include "core/FirstSceneController.h"

#include "engine/Engine.h"
#include "engine/Ref.h"

#include <utility>

namespace lumi {

namespace {
struct CurrentFirstScene {
    engine::Ref<FirstSceneController> controller;
    bool backKeyTaken = false;
};
CurrentFirstScene& State() { return engine::Engine::Current().RunState<CurrentFirstScene>(); }
engine::Ref<FirstSceneController>& Current() { return State().controller; }
}  // namespace

FirstSceneController* FirstSceneController::instance() { return Current().Get(); }

namespace {
std::function<bool()>& DialogQuery() {
    static std::function<bool()> query;
    return query;
}
}  // namespace

void FirstSceneController::SetDialogShowingQuery(std::function<bool()> query) { DialogQuery() = std::move(query); }

bool FirstSceneController::IsDialogShowing() { return DialogQuery() && DialogQuery()(); }

void FirstSceneController::Awake() {
    Current() = this;
    engine::Engine::Current().targetFrameRate = 60;
}

void FirstSceneController::TakeBackKey() { State().backKeyTaken = true; }

void FirstSceneController::Update() {
    auto& engine = engine::Engine::Current();
    // Reads and clears the flag on every update, pressed or not, so an old TakeBackKey call cannot
    // swallow a later press.
    const bool taken = std::exchange(State().backKeyTaken, false);
    if (engine.GetInput().GetKeyDown(engine::KeyCode::Escape) && !taken && !IsDialogShowing()) engine.RequestQuit();
}

void FirstSceneController::OnDestroy() {
    // A newer controller may have taken the slot in its Awake; only the current one may empty it.
    if (Current().Get() == this) Current().Reset();
}

}  // namespace lumi
