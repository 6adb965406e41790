#include "app/MenuSceneBuilder.h"

#include "core/ApplicationManager.h"
#include "core/FirstSceneController.h"
#include "engine/GameObject.h"

namespace lumi {

void MenuSceneBuilder::Build(engine::SceneBuildSteps& steps) {
    steps.Add([](engine::Scene&) {
        auto* topRoot = engine::GameObject::Create("FirstTopObject");
        auto* bonusPanel = engine::GameObject::Create("BonusPanel");
        auto* managers = engine::GameObject::Create("ApplicationManager");
        auto* manager = managers->AddComponent<ApplicationManager>();
        manager->FirstTopObject = topRoot;
        manager->BonusPanelObject = bonusPanel;
        engine::Object::DontDestroyOnLoad(bonusPanel);
        engine::GameObject::Create("FirstSceneController")->AddComponent<FirstSceneController>();
    });
}

}  // namespace lumi
