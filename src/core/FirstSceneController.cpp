#include "core/FirstSceneController.h"

#include "engine/Engine.h"

namespace lumi {

FirstSceneController* FirstSceneController::instance = nullptr;

namespace {
std::function<bool()>& DialogQuery() {
    static std::function<bool()> query;
    return query;
}
}  // namespace

void FirstSceneController::SetDialogShowingQuery(std::function<bool()> query) { DialogQuery() = std::move(query); }

bool FirstSceneController::IsDialogShowing() { return DialogQuery() && DialogQuery()(); }

void FirstSceneController::Awake() {
    instance = this;
    engine::Engine::Current().targetFrameRate = 60;
}

void FirstSceneController::Update() {
    auto& engine = engine::Engine::Current();
    if (engine.GetInput().GetKeyDown(engine::KeyCode::Escape) && !IsDialogShowing()) engine.RequestQuit();
}

void FirstSceneController::OnDestroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace lumi
