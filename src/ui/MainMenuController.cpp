/*
 * Switches the menu between its connected and its no-connection look. Awake registers the
 * component as the run's current menu and subscribes to ReconnectingChanged, whose flag picks
 * CouldNotConnect or OnReconnent; Start begins with the connected look. References to scene
 * objects are checked at each use, and an empty one is skipped.
 */
#include "ui/MainMenuController.h"

#include "conversation/ChatEvents.h"
#include "core/ApplicationManager.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Tween.h"

namespace lumi {

namespace {
struct CurrentMenu {
    engine::Ref<MainMenuController> controller;
};
engine::Ref<MainMenuController>& Current() { return engine::Engine::Current().RunState<CurrentMenu>().controller; }
}  // namespace

MainMenuController* MainMenuController::instance() { return Current().Get(); }

void MainMenuController::Awake() {
    Current() = this;
    reconnecting_ = engine::Engine::Current().Events().Subscribe<ReconnectingChanged>(
        [this](const ReconnectingChanged& e) { e.reconnecting ? CouldNotConnect() : OnReconnent(); });
}

void MainMenuController::OnDestroy() {
    // Reset only while it still points here: a menu that woke later has taken the place and must
    // keep it.
    if (Current().Get() == this) Current().Reset();
}

void MainMenuController::Start() { OnReconnent(); }

// Start calls this too, so it must work when no connection was lost before.
void MainMenuController::OnReconnent() {
    if (auto* panel = noInternetAcessPanel.Get()) panel->SetActive(false);
    if (auto* play = playButton.Get()) play->gameObject()->SetActive(true);
}

void MainMenuController::OnPlayButtonPressed() {
    // The play button itself refuses the press until the house has loaded.
    if (auto* play = playButton.Get()) play->Click();
}

void MainMenuController::ChatButton() {
    if (auto* chat = chatUIObject.Get()) chat->SetActive(true);
}

void MainMenuController::CouldNotConnect() {
    startedGame = false;
    if (auto* canvas = UICanvas.Get()) canvas->SetActive(true);
    if (auto* connect = connectCanvas.Get()) connect->SetActive(false);
    if (auto* panel = noInternetAcessPanel.Get()) panel->SetActive(true);
    if (auto* camera = cameraObject.Get()) engine::Tween::MoveTo(camera->transform(), cameraStartPosition, 2.0f);
}

}  // namespace lumi
