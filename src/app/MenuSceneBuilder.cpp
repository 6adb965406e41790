#include "app/MenuSceneBuilder.h"

#include "app/ChatPanelBuilder.h"
#include "app/VirtualScreen.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/VariableManager.h"
#include "core/ApplicationManager.h"
#include "core/FirstSceneController.h"
#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace lumi {

void MenuSceneBuilder::operator()(engine::SceneBuildSteps& steps) const {
    ConversationSettings settings = settings_;
    steps.Add([settings](engine::Scene&) {
        auto* canvas =
            engine::Canvas::Create("FirstTopObject", {VirtualScreen::kWidth, VirtualScreen::kHeight});
        auto* root = canvas->gameObject()->GetComponent<engine::RectTransform>();
        ChatPanelBuilder::Build(*root, "ChatPanel");
        // Below Lumi, on her side of the screen: the chat panel takes the other.
        auto* progress = engine::RectTransform::Create("PlayButton", root);
        progress->anchoredPosition = {-330, -290};
        progress->sizeDelta = {260, 80};
        auto* progressImage = progress->gameObject()->AddComponent<engine::Image>();
        progressImage->type = engine::Image::Type::Filled;
        progressImage->fillMethod = engine::Image::FillMethod::Horizontal;
        auto* play = progress->gameObject()->AddComponent<engine::Button>();
        auto* label = engine::RectTransform::Create("Label", progress);
        label->sizeDelta = {240, 60};
        auto* labelText = label->gameObject()->AddComponent<engine::Text>();
        labelText->text = "Play";
        labelText->fontSize = 32;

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
