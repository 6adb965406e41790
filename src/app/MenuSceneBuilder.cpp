#include "app/MenuSceneBuilder.h"

#include "app/ChatPanelBuilder.h"
#include "app/VirtualScreen.h"
#include "avatar/AvatarCharacter.h"
#include "conversation/ChatFaceTexture.h"
#include "conversation/ChatScriptManager.h"
#include "conversation/VariableManager.h"
#include "core/ApplicationManager.h"
#include "core/FirstSceneController.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/GameObject.h"
#include "engine/GltfModel.h"
#include "engine/Log.h"
#include "engine/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "house/FaceCameraController.h"
#include "ui/DialogCanvas.h"
#include "ui/MainMenuController.h"
#include "ui/MicrophonePrompt.h"
#include "ui/Widgets.h"

namespace lumi {

namespace {

const glm::vec3 kStagePosition(0.0f, 0.0f, 100.0f);
constexpr float kFaceHeight = 1.48f;  // her eyes, above her feet

// The stage behind the menu: the glade backdrop, Lumi standing in it, and the camera on her
// (untagged: the first camera of the loaded scenes is the main one unless one is tagged).
// Its objects go when the house is entered, so "Lumi" then names the house's Lumi alone.
engine::GameObject* BuildStage() {
    auto* stage = engine::GameObject::Create("MenuStage");
    // Far from the house, which loads behind the menu: the backdrop's sky hides the room.
    stage->transform().localPosition = kStagePosition;
    try {
        for (engine::GameObject* part :
             engine::GltfModel::Load("models/menu_backdrop.gltf")->Instantiate(&stage->transform()))
            // The sky casts no shadow: it spans the light's whole view and striped itself.
            if (part->name == "MenuSky")
                if (auto* sky = part->GetComponent<engine::MeshRenderer>()) sky->castShadows = false;
        auto* lumi = engine::GameObject::Create("Lumi");
        lumi->transform().SetParent(&stage->transform(), false);
        lumi->AddComponent<engine::Animator>();  // she idles while the menu waits
        auto* character = lumi->AddComponent<AvatarCharacter>();
        character->WearModel(*engine::GltfModel::Load("models/lumi.gltf"));
        for (const auto& morph : engine::Animator::DefaultLibrary()->EarMorphs())
            character->SetMorph(morph.name, morph.value);
        character->SetMorph("smile", 40.0f);
        // The chat panel's close-up of her face while the menu is in front.
        auto* face = engine::GameObject::Create("ChatFaceCamera");
        face->transform().SetParent(&stage->transform(), false);
        auto* follow = face->AddComponent<FaceCameraController>();
        follow->TargetObject = lumi;
        follow->TargetBaseObject = lumi;
        follow->camY = -kFaceHeight;
        face->transform().SetPosition(lumi->transform().position() + lumi->transform().forward() * follow->camZ +
                                      glm::vec3(0.0f, kFaceHeight, 0.0f));
        auto* closeUp = face->AddComponent<engine::Camera>();
        closeUp->targetTexture = ChatFaceTexture::Menu();
        closeUp->fieldOfView = 35.0f;
    } catch (const engine::ResourceError& e) {
        engine::Log::Warning(std::string("The menu is built without its models: ") + e.what());
    }
    auto* camera = engine::GameObject::Create("MenuCamera");
    camera->transform().SetParent(&stage->transform(), false);
    // She stands on the left of the screen, above the play button; the chat panel has the right.
    camera->transform().localPosition = {1.0f, 1.2f, 2.4f};
    camera->AddComponent<engine::Camera>()->LookAt(kStagePosition + glm::vec3(1.25f, 0.88f, 0.0f));
    return stage;
}

// The menu's own controls: the notice of a lost connection over the play button, the menu
// controller, and the dialogs of both scenes and both boards (kept across the switch) with the
// start-up question about the microphone.
void BuildMenuScreen(engine::RectTransform& root, engine::Button* play, engine::GameObject* stage) {
    auto* offline = Widgets::Place("NoConnectionPanel", &root, {-330, -200}, {520, 90});
    Widgets::Backdrop(*offline, {0.2f, 0.2f, 0.25f, 0.92f});
    Widgets::Label("Message", offline, {0, 0}, {500, 80}, "No connection to Lumi's server. Trying again...", 20)
        ->color = {1.0f, 1.0f, 1.0f, 1.0f};
    auto* menu = root.gameObject()->AddComponent<MainMenuController>();
    menu->UICanvas = root.gameObject();
    menu->noInternetAcessPanel = offline->gameObject();
    menu->playButton = play;
    if (auto* chat = root.transform().Find("ChatPanel")) menu->chatUIObject = chat->gameObject();
    if (stage)
        if (auto* camera = stage->transform().Find("MenuCamera")) {
            menu->cameraObject = camera->gameObject();
            menu->cameraStartPosition = camera->position();
        }
    offline->gameObject()->SetActive(false);

    // Sound and music can be switched before entering the house, in the settings dialog.
    auto* settings = Widgets::MakeButton("SettingsButton", &root, {-530, 315}, {200, 56}, "Settings", 22);
    settings->onClick.Subscribe([] {
        if (auto* dialogs = DialogController::instance()) dialogs->ShowDialog(DialogType::Settings);
    });

    if (!DialogController::instance()) {
        DialogController* dialogs = DialogCanvas::Create();
        dialogs->gameObject()->AddComponent<MicrophonePrompt>();
        // The word-link board's own, drawn over the main one.
        DialogCanvas::Create(DialogController::Board::WordLink, DialogCanvas::kSortingOrder + 1);
    }
}

}  // namespace

void MenuSceneBuilder::operator()(engine::SceneBuildSteps& steps) const {
    ConversationSettings settings = settings_;
    steps.Add([settings](engine::Scene&) {
        auto* canvas = engine::Canvas::Create("FirstTopObject", {VirtualScreen::kWidth, VirtualScreen::kHeight});
        auto* root = canvas->gameObject()->GetComponent<engine::RectTransform>();
        ChatPanelBuilder::Build(*root, "ChatPanel");
        // Below Lumi, on her side of the screen: the chat panel takes the other.
        auto* progress = engine::RectTransform::Create("PlayButton", root);
        progress->anchoredPosition = {-330, -290};
        progress->sizeDelta = {260, 80};
        auto* progressImage = progress->gameObject()->AddComponent<engine::Image>();
        progressImage->color = {0.95f, 0.62f, 0.25f, 1.0f};  // the load fills it in warm orange
        progressImage->type = engine::Image::Type::Filled;
        progressImage->fillMethod = engine::Image::FillMethod::Horizontal;
        auto* play = progress->gameObject()->AddComponent<engine::Button>();
        auto* label = engine::RectTransform::Create("Label", progress);
        label->sizeDelta = {240, 60};
        auto* labelText = label->gameObject()->AddComponent<engine::Text>();
        labelText->text = "Play";
        labelText->fontSize = 32;
        labelText->color = {0.25f, 0.13f, 0.05f, 1.0f};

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

        engine::Ref<engine::GameObject> stage = BuildStage();
        engine::Ref<ApplicationManager> app(manager);
        play->onClick.Subscribe([app, stage] {
            if (!app) return;
            app->SwitchScene();
            if (app->currentSceneName == ApplicationManager::kHouseScene && stage) engine::Object::Destroy(stage.Get());
        });
        engine::GameObject::Create("FirstSceneController")->AddComponent<FirstSceneController>();
        BuildMenuScreen(*root, play, stage.Get());
    });
}

}  // namespace lumi
