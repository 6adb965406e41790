#include "app/FooterBuilder.h"

#include "core/MenuEvents.h"
#include "core/SettingsController.h"
#include "core/UIController.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/InputField.h"
#include "social/FacebookManager.h"
#include "ui/SettingManager.h"
#include "ui/Widgets.h"

namespace lumi {

using engine::RectTransform;

namespace {

// The label of each footer button, in the bar's order.
std::string Label(const std::string& button) {
    if (button == "link-puzzle") return "Word link";
    std::string label = button;
    label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
    return label;
}

// "link-puzzle" -> "FooterLinkPuzzle".
std::string ObjectName(const std::string& button) {
    std::string name = "Footer";
    bool upper = true;
    for (char c : button) {
        if (c == '-') {
            upper = true;
            continue;
        }
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

engine::GameObject* BuildFooter(RectTransform& root, engine::Ref<UIController> ui) {
    const auto& buttons = UIController::FooterButtons();
    auto* bar = Widgets::Place("Footer", &root, {0, -320}, {1280, 80});
    Widgets::Backdrop(*bar, {0.25f, 0.17f, 0.12f, 0.85f});
    const float width = 1240.0f / static_cast<float>(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const std::string name = buttons[i];
        auto* button = Widgets::MakeButton(ObjectName(name), bar,
                                           {-620.0f + width * (static_cast<float>(i) + 0.5f), 0},
                                           {width - 12.0f, 60}, Label(name), 22);
        button->onClick.Subscribe([ui, name] {
            if (ui) ui->PressFooter(name);
        });
    }
    return bar->gameObject();
}

}  // namespace

SettingManager* FooterBuilder::BuildSettings(RectTransform& parent, engine::GameObject* footer) {
    auto* panel = Widgets::Place("SettingsPanel", &parent, {0, 0}, {1000, 680});
    Widgets::Backdrop(*panel, Widgets::kPanelColour);
    Widgets::Label("Title", panel, {0, 305}, {600, 50}, "Settings", 30);

    // Left column: the picture quality and the conversation server.
    auto* score = Widgets::Label("ScoreText", panel, {-250, 245}, {460, 40}, "", 18);
    Widgets::Label("QualityLabel", panel, {-250, 195}, {460, 36}, "Picture quality", 20);
    auto* automatic = Widgets::MakeToggle("QualityAuto", panel, {-380, 145}, {200, 50}, "Automatic", 20);
    std::vector<engine::Ref<engine::Toggle>> levels;
    const char* kLevelNames[] = {"Low", "Medium", "High"};
    for (int level = 0; level < SettingsController::kQualityLevels; ++level)
        levels.emplace_back(Widgets::MakeToggle("Quality" + std::to_string(level), panel,
                                                {-430.0f + 150.0f * static_cast<float>(level), 80}, {140, 50},
                                                level < 3 ? kLevelNames[level] : std::to_string(level), 20));
    Widgets::Label("ServerLabel", panel, {-250, 15}, {460, 36}, "Conversation server", 20);
    auto* fieldBox = Widgets::Place("ServerURLInput", panel, {-300, -35}, {360, 50});
    Widgets::Backdrop(*fieldBox, {1, 1, 1, 1});
    auto* field = fieldBox->gameObject()->AddComponent<engine::InputField>();
    field->textComponent = Widgets::Label("Text", fieldBox, {0, 0}, {340, 44}, "", 16);
    auto* apply = Widgets::MakeButton("ServerApply", panel, {-60, -35}, {100, 50}, "Apply", 20);
    Widgets::Label("UserLabel", panel, {-400, -95}, {160, 36}, "User id", 18);
    auto* user = Widgets::Label("UserIDText", panel, {-200, -95}, {300, 36}, "", 16);

    // Right column: the profile and the switches.
    auto* picture = Widgets::Place("ProfilePicture", panel, {170, 220}, {96, 96});
    auto* pictureImage = Widgets::Backdrop(*picture, {0.85f, 0.8f, 0.75f, 1.0f});
    auto* name = Widgets::Label("ProfileName", panel, {340, 240}, {220, 36}, "Not signed in", 20);
    auto* age = Widgets::Label("AgeText", panel, {340, 200}, {220, 32}, "", 16);
    auto* login = Widgets::MakeButton("LoginButton", panel, {300, 140}, {200, 50}, "Sign in", 20);
    const char* kSwitches[] = {"Sound", "Music", "Notifications", "Microphone"};
    std::vector<engine::Toggle*> switches;
    for (int i = 0; i < 4; ++i)
        switches.push_back(Widgets::MakeToggle(std::string(kSwitches[i]) + "Toggle", panel,
                                               {250, 60 - 70.0f * static_cast<float>(i)}, {300, 56}, kSwitches[i],
                                               20));
    auto* close = Widgets::MakeButton("CloseButton", panel, {0, -295}, {200, 56}, "Close", 22);

    auto* settings = panel->gameObject()->AddComponent<SettingManager>();
    settings->panelFooter = footer;
    settings->profilePicture = pictureImage;
    settings->profilePictureSource = []() -> std::shared_ptr<const engine::PixelImage> {
        const auto* social = FacebookManager::Instance();
        return social ? social->profileImage : nullptr;
    };
    settings->profileName = name;
    settings->ageText = age;
    settings->loginLabel = login->gameObject()->GetComponentInChildren<engine::Text>(true);
    settings->ScoreText = score;
    settings->Quality_Auto = automatic;
    settings->quality_toggle_list = levels;
    settings->ServerURLInput = field;
    settings->userIDText = user;
    settings->soundToggle = switches[0];
    settings->musicToggle = switches[1];
    settings->notificationToggle = switches[2];
    settings->microphoneToggle = switches[3];
    engine::Ref<SettingManager> ref(settings);
    apply->onClick.Subscribe([ref] {
        if (!ref) return;
        if (std::string error = ref->SetServerURL(); !error.empty())
            engine::Engine::Current().Events().Raise(MenuNotice{error});
    });
    login->onClick.Subscribe([ref] {
        if (ref) ref->FBLogin();
    });
    close->onClick.Subscribe([ref] {
        if (ref) ref->CloseButton();
    });
    panel->gameObject()->SetActive(false);
    return settings;
}

UIController* FooterBuilder::BuildInto(RectTransform& topRoot, RectTransform& chatPanel) {
    auto* ui = topRoot.gameObject()->AddComponent<UIController>();
    engine::Ref<UIController> ref(ui);
    engine::GameObject* footer = BuildFooter(topRoot, ref);
    SettingManager* settings = BuildSettings(topRoot, footer);
    ui->panelFooter = footer;
    ui->panelChat = chatPanel.gameObject();
    ui->panelSettings = settings->gameObject();

    // The switcher's bar, over both panels: from the chat to the settings and back.
    auto* head = Widgets::Place("HeadBar", &topRoot, {-480, 318}, {300, 60});
    auto* chatIcon = Widgets::MakeButton("HeadChatIcon", head, {-72, 0}, {140, 50}, "Chat", 20);
    auto* settingsIcon = Widgets::MakeButton("HeadSettingsIcon", head, {72, 0}, {140, 50}, "Settings", 20);
    auto* switcher = topRoot.gameObject()->AddComponent<UIManager>();
    switcher->panelBigView = head->gameObject();
    switcher->panelChat = chatPanel.gameObject();
    switcher->panelSettings = settings->gameObject();
    switcher->headChatIcon = chatIcon->gameObject()->GetComponent<engine::Image>();
    switcher->headSettingIcon = settingsIcon->gameObject()->GetComponent<engine::Image>();
    engine::Ref<UIManager> switcherRef(switcher);
    chatIcon->onClick.Subscribe([switcherRef] {
        if (switcherRef) switcherRef->OnChatButton();
    });
    settingsIcon->onClick.Subscribe([switcherRef] {
        if (switcherRef) switcherRef->OnSettingsButton();
    });
    head->gameObject()->SetActive(false);
    ui->switcher = switcher;

    // The house chat closes like every other panel, bringing the footer back.
    auto* close = Widgets::MakeButton("CloseButton", &chatPanel, {-255, 320}, {80, 44}, "Close", 18);
    close->onClick.Subscribe([ref] {
        if (!ref) return;
        if (ref->OpenPanel() == UIController::kChat) ref->CloseOpenPanel();
        else if (auto* chat = ref->panelChat.Get()) chat->SetActive(false);
    });
    return ui;
}

}  // namespace lumi
