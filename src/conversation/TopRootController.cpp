#include "conversation/TopRootController.h"

#include "conversation/UIChatController.h"
#include "core/ApplicationManager.h"
#include "core/Timer.h"
#include "engine/GameObject.h"

namespace lumi {

TopRootController* TopRootController::Instance = nullptr;

void TopRootController::Awake() {
    Instance = this;
    gameObject()->SetActive(false);
}

void TopRootController::OnDestroy() {
    if (Instance == this) Instance = nullptr;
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
    std::vector<engine::Transform*> entries = oldContent.children();
    for (engine::Transform* entry : entries) {
        entry->SetParent(&target, false);
        entry->localScale = glm::vec3(1.0f);
    }
}

}  // namespace lumi
