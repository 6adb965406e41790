/*
 * Builds the house's menu in code and connects it to its controllers: the footer, the settings
 * panel, the bar that switches between chat and settings, and the chat's close button. BuildInto
 * sets the order: the UIController comes first because the footer buttons refer to it, then the
 * footer, which the settings panel needs, and then the switcher, which needs both panels. Click
 * handlers hold an engine::Ref and test it before use.
 */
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
    // The one name that needs its own wording; the rest only get a capital first letter, so "chat"
    // would become "Chat".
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
        // upper starts true and is set again by each dash, which is itself dropped. The cast to
        // unsigned char is needed because toupper is undefined for negative values.
        name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        upper = false;
    }
    return name;
}

engine::GameObject* BuildFooter(RectTransform& root, engine::Ref<UIController> ui) {
    const auto& buttons = UIController::FooterButtons();
    auto* bar = Widgets::Place("Footer", &root, {0, -320}, {1280, 80});
    Widgets::Backdrop(*bar, {0.25f, 0.17f, 0.12f, 0.85f});
    // Equal slots across 1240 units leave 20 free at each end of the 1280 bar. With five buttons a
    // slot is 248 wide, the centres run from -496 to 496, and each button is 236 wide with a gap
    // of 12.
    const float width = 1240.0f / static_cast<float>(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const std::string name = buttons[i];
        auto* button = Widgets::MakeButton(ObjectName(name), bar,
                                           {-620.0f + width * (static_cast<float>(i) + 0.5f), 0},
                                           {width - 12.0f, 60}, Label(name), 22);
        // name is captured by value because the handler outlives this pass of the loop.
        button->onClick.Subscribe([ui, name] {
            if (ui) ui->PressFooter(name);
        });
    }
    return bar->gameObject();
}

}  // namespace

// Creates the widgets first, then adds SettingManager to the panel's own object and hands it the
// pointers. The footer is only passed on to the manager, not changed here.
SettingManager* FooterBuilder::BuildSettings(RectTransform& parent, engine::GameObject* footer) {
    // The right of the screen, as the chat panel: the left strip belongs to the house's own
    // buttons (the chat/settings switcher, the action bar with its panel and the tutorial's
    // hints beside them), which stay on while the settings are open and are drawn over them.
    auto* panel = Widgets::Place("SettingsPanel", &parent, {235, 0}, {790, 700});
    Widgets::Backdrop(*panel, Widgets::kPanelColour);
    Widgets::Label("Title", panel, {-220, 315}, {300, 50}, "Settings", 30);

    // One column, left-aligned at x -370: the picture quality, the server, the profile, the switches.
    auto* score = Widgets::Label("ScoreText", panel, {0, 265}, {740, 36}, "", 18);
    Widgets::Label("QualityLabel", panel, {0, 225}, {740, 36}, "Picture quality", 20);
    auto* automatic = Widgets::MakeToggle("QualityAuto", panel, {-270, 175}, {200, 50}, "Automatic", 20);
    std::vector<engine::Ref<engine::Toggle>> levels;
    const char* kLevelNames[] = {"Low", "Medium", "High"};
    // The list index is the quality level, so the order counts. The centres are -85, 70 and 225,
    // with 15 units between toggles. Only three names exist; a fourth level would show its number.
    for (int level = 0; level < SettingsController::kQualityLevels; ++level)
        levels.emplace_back(Widgets::MakeToggle("Quality" + std::to_string(level), panel,
                                                {-85.0f + 155.0f * static_cast<float>(level), 175}, {140, 50},
                                                level < 3 ? kLevelNames[level] : std::to_string(level), 20));
    Widgets::Label("ServerLabel", panel, {0, 120}, {740, 36}, "Conversation server", 20);
    auto* fieldBox = Widgets::Place("ServerURLInput", panel, {-140, 70}, {460, 50});
    Widgets::Backdrop(*fieldBox, {1, 1, 1, 1});
    auto* field = fieldBox->gameObject()->AddComponent<engine::InputField>();
    field->textComponent = Widgets::Label("Text", fieldBox, {0, 0}, {440, 44}, "", 16);
    auto* apply = Widgets::MakeButton("ServerApply", panel, {155, 70}, {100, 50}, "Apply", 20);
    Widgets::Label("UserLabel", panel, {-290, 15}, {160, 36}, "User id", 18);
    auto* user = Widgets::Label("UserIDText", panel, {40, 15}, {480, 36}, "", 16);

    auto* picture = Widgets::Place("ProfilePicture", panel, {-322, -78}, {96, 96});
    auto* pictureImage = Widgets::Backdrop(*picture, {0.85f, 0.8f, 0.75f, 1.0f});
    auto* name = Widgets::Label("ProfileName", panel, {-130, -50}, {260, 36}, "Not signed in", 20);
    auto* age = Widgets::Label("AgeText", panel, {-130, -90}, {260, 32}, "", 16);
    auto* login = Widgets::MakeButton("LoginButton", panel, {130, -70}, {200, 50}, "Sign in", 20);
    // Two by two.
    const char* kSwitches[] = {"Sound", "Music", "Notifications", "Microphone"};
    std::vector<engine::Toggle*> switches;
    // Even indexes go left and odd ones right, with the first two in the upper row. The order of
    // the names also decides which toggle is which when switches[0] to switches[3] are handed to
    // the manager below.
    for (int i = 0; i < 4; ++i)
        switches.push_back(Widgets::MakeToggle(std::string(kSwitches[i]) + "Toggle", panel,
                                               {i % 2 == 0 ? -190.0f : 190.0f, i < 2 ? -170.0f : -240.0f},
                                               {360, 56}, kSwitches[i], 20));
    auto* close = Widgets::MakeButton("CloseButton", panel, {0, -310}, {200, 56}, "Close", 22);

    auto* settings = panel->gameObject()->AddComponent<SettingManager>();
    settings->panelFooter = footer;
    settings->profilePicture = pictureImage;
    // A function and not a picture, so each call asks the manager for its current image. Without a
    // manager, or before there is an image, it gives null.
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
        // SetServerURL returns an error text, or an empty string when there is nothing to report.
        // The text goes out as a MenuNotice event, so this panel needs no place of its own to show
        // it.
        if (std::string error = ref->SetServerURL(); !error.empty())
            engine::Engine::Current().Events().Raise(MenuNotice{error});
    });
    login->onClick.Subscribe([ref] {
        if (ref) ref->FBLogin();
    });
    close->onClick.Subscribe([ref] {
        if (ref) ref->CloseButton();
    });
    // The panel starts closed, and is hidden only when its widgets and handlers are in place.
    panel->gameObject()->SetActive(false);
    return settings;
}

// Puts both the UIController and the UIManager on topRoot. The chat panel is built by the caller
// and gets only a close button here.
UIController* FooterBuilder::BuildInto(RectTransform& topRoot, RectTransform& chatPanel) {
    auto* ui = topRoot.gameObject()->AddComponent<UIController>();
    engine::Ref<UIController> ref(ui);
    engine::GameObject* footer = BuildFooter(topRoot, ref);
    SettingManager* settings = BuildSettings(topRoot, footer);
    ui->panelFooter = footer;
    ui->panelChat = chatPanel.gameObject();
    ui->panelSettings = settings->gameObject();

    // The switcher's bar, over both panels: from the chat to the settings and back. Bottom
    // left, where the footer it replaces was: the top left holds the action bar.
    auto* head = Widgets::Place("HeadBar", &topRoot, {-480, -320}, {300, 60});
    auto* chatIcon = Widgets::MakeButton("HeadChatIcon", head, {-72, 0}, {140, 50}, "Chat", 20);
    auto* settingsIcon = Widgets::MakeButton("HeadSettingsIcon", head, {72, 0}, {140, 50}, "Settings", 20);
    auto* switcher = topRoot.gameObject()->AddComponent<UIManager>();
    // The switcher must get the same chat and settings objects as the UIController above, or the
    // two would show and hide different panels.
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
    // Hidden at the start, while the footer holds this strip.
    head->gameObject()->SetActive(false);
    ui->switcher = switcher;

    // The house chat closes like every other panel, bringing the footer back. Top right: the
    // top left is the panel's microphone button.
    auto* close = Widgets::MakeButton("CloseButton", &chatPanel, {250, 322}, {80, 44}, "Close", 18);
    // The chat can be visible without being the panel the UIController has open. CloseOpenPanel is
    // right only when it is; otherwise the chat object is just switched off and the controller's
    // state is left alone.
    close->onClick.Subscribe([ref] {
        if (!ref) return;
        if (ref->OpenPanel() == UIController::kChat) ref->CloseOpenPanel();
        else if (auto* chat = ref->panelChat.Get()) chat->SetActive(false);
    });
    return ui;
}

}  // namespace lumi
