/*
 * Connects a menu's buttons to their handlers and forwards action clicks to the house's
 * EventManager. Start does the wiring and brings the panel in line with isOpended. From then on
 * each click passes through ButtonClicked, which flips the flag, shows or hides the panel and
 * raises ActionBarToggled. The action handlers do that first and then ask the manager.
 */
#include "house/ActionBarController.h"

#include "engine/Engine.h"
#include "engine/ui/Button.h"
#include "house/EventManager.h"
#include "house/HouseEventHappenings.h"
#include "house/HouseSceneSearch.h"

namespace lumi {

void ActionBarController::Start() {
    auto bind = [this](const char* name, void (ActionBarController::*handler)()) {
        engine::Transform* found = transform().Find(name);
        // When the search from this object finds nothing, it is repeated from each direct child
        // until one succeeds. A name that stays unfound, or an object without a Button, is skipped
        // and its action has no click.
        if (!found)
            for (engine::Transform* child : transform().children())
                if ((found = child->Find(name))) break;
        auto* button = found ? found->gameObject()->GetComponent<engine::Button>() : nullptr;
        if (button) clicks_.push_back(button->onClick.Connect([this, handler] { (this->*handler)(); }));
    };
    bind("ActionBarButton", &ActionBarController::ButtonClicked);
    bind("YogaButton", &ActionBarController::YogaButton);
    bind("Dance1Button", &ActionBarController::Dance1Button);
    bind("Dance2Button", &ActionBarController::Dance2Button);
    bind("StretchButton", &ActionBarController::DoPlayerStretch);
    bind("HiphopButton", &ActionBarController::DoPlayerHiphopDance);
    if (auto* panel = actionPanel.Get()) panel->SetActive(isOpended);
}

void ActionBarController::ButtonClicked() {
    // This flips rather than closes, so an action handler called while the bar is shut opens it.
    isOpended = !isOpended;
    if (auto* panel = actionPanel.Get()) panel->SetActive(isOpended);
    engine::Engine::Current().Events().Raise(ActionBarToggled{isOpended});
}

namespace {
// Looked up at each click; without a manager the bar still toggles but no action is asked for.
EventManager* Manager() { return HouseSceneSearch::Existing<EventManager>(); }
}  // namespace

void ActionBarController::YogaButton() {
    ButtonClicked();
    if (auto* manager = Manager()) manager->DoActionYoga();
}

void ActionBarController::Dance1Button() {
    ButtonClicked();
    if (auto* manager = Manager()) manager->DoDance1Action();
}

void ActionBarController::Dance2Button() {
    ButtonClicked();
    if (auto* manager = Manager()) manager->DoDance2Action();
}

void ActionBarController::DoPlayerStretch() {
    ButtonClicked();
    if (auto* manager = Manager()) manager->DoDance3Action();
}

void ActionBarController::DoPlayerHiphopDance() {
    ButtonClicked();
    if (auto* manager = Manager()) manager->DoHiphopDance();
}

}  // namespace lumi
