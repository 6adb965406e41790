/*
 * Waits for the scene switch while hidden, then moves the menu's chat entries under the house
 * panel and shows itself, leaving the panel for a timer to open. Awake has to run before the
 * switch, as it makes the subscription.
 */
#include "conversation/TopRootController.h"

#include "conversation/UIChatController.h"
#include "core/ApplicationManager.h"
#include "core/SceneSwitched.h"
#include "core/Timer.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

namespace lumi {

void TopRootController::Awake() {
    sceneSwitched_ = engine::Engine::Current().Events().Subscribe<SceneSwitched>([this](const SceneSwitched& switched) {
        // SwitchScene raises this event before it destroys FirstTopObject and updates
        // currentSceneName, so the name is taken from the event.
        if (switched.name == ApplicationManager::kHouseScene) TakeOver();
    });
    gameObject()->SetActive(false);
}

void TopRootController::TakeOver() {
    // The panel that is current until the house one opens is the menu's.
    if (auto* menuChat = UIChatController::instance(); menuChat && menuChat != uiChatObject.Get())
        if (auto* content = menuChat->contentTransform.Get()) CopyChatLog(content->transform());
    gameObject()->SetActive(true);
}

void TopRootController::Start() {
    Timer::Schedule(this, 2.0f, [this] {
        if (auto* manager = ApplicationManager::Instance()) manager->isFrozen = true;
        if (auto* panel = uiChatObject.Get()) panel->gameObject()->SetActive(true);
    });
}

void TopRootController::CopyChatLog(engine::Transform& oldContent) {
    auto* panel = uiChatObject.Get();
    if (!panel || !panel->contentTransform) return;
    engine::Transform& target = panel->contentTransform->transform();
    // Held in a vector of its own, since SetParent changes the child list being walked.
    std::vector<engine::Transform*> entries = oldContent.children();
    for (engine::Transform* entry : entries) {
        entry->SetParent(&target, false);
        // Drops whatever scale the entry had in the old container.
        entry->localScale = glm::vec3(1.0f);
    }
}

}  // namespace lumi
