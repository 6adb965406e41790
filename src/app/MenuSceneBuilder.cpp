#include "app/MenuSceneBuilder.h"

#include "app/ChatPanelBuilder.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/VariableManager.h"
#include "core/ApplicationManager.h"
#include "core/FirstSceneController.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"

namespace lumi {

void MenuSceneBuilder::operator()(engine::SceneBuildSteps& steps) const {
    ConversationSettings settings = settings_;
    steps.Add([settings](engine::Scene&) {
        auto* canvas = engine::Canvas::Create("FirstTopObject", {1080, 1920});
        auto* root = canvas->gameObject()->GetComponent<engine::RectTransform>();
        ChatPanelBuilder::Build(*root, "ChatPanel");
        auto* progress = engine::RectTransform::Create("PlayButton", root);
        progress->anchoredPosition = {0, -860};
        auto* progressImage = progress->gameObject()->AddComponent<engine::Image>();
        progressImage->type = engine::Image::Type::Filled;
        auto* play = progress->gameObject()->AddComponent<engine::Button>();

        auto* bonusPanel = engine::GameObject::Create("BonusPanel");
        auto* managers = engine::GameObject::Create("ApplicationManager");
        auto* manager = managers->AddComponent<ApplicationManager>();
        manager->FirstTopObject = canvas->gameObject();
        manager->BonusPanelObject = bonusPanel;
        // The bonus panel is shown once the house has loaded, whichever scene is up by then.
        engine::Object::DontDestroyOnLoad(bonusPanel);

        auto* clientObject = engine::GameObject::Create("ChatScriptManager");
        auto* client = clientObject->AddComponent<ChatScriptManager>();
        client->ipAddressList = settings.ipAddressList;
        client->internalIP = settings.internalIP;
        client->port = settings.port;
        client->EventIPAddr = settings.EventIPAddr;
        client->performer = settings.performer;
        client->postTimeoutMs = settings.postTimeoutMs;
        client->uiProgressImage = progressImage;
        client->uiProgressButton = play;
        clientObject->AddComponent<VariableManager>();

        engine::Ref<ApplicationManager> app(manager);
        play->onClick.Subscribe([app] {
            if (app) app->SwitchScene();
        });
        engine::GameObject::Create("FirstSceneController")->AddComponent<FirstSceneController>();
    });
}

}  // namespace lumi
