/*
 * Keeps one panel in front of the house and brings the footer, the freeze and the switcher into
 * line with it. Openings come from a footer button, from a screen's own report, or from polling
 * the chat and settings objects. They go through Opened and closings through ClosedUI, except for
 * a direct swap between chat and settings, which ObserveOwnPanels handles itself. openPanel_ is
 * updated before the matching event is raised, so a listener already reads the new state.
 */
#include "core/UIController.h"

#include "core/ApplicationManager.h"
#include "core/MenuEvents.h"
#include "core/ScreenRegistry.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"

#include <algorithm>

namespace lumi {

namespace {

struct CurrentUI {
    engine::Ref<UIController> controller;
};
engine::Ref<UIController>& Current() { return engine::Engine::Current().RunState<CurrentUI>().controller; }

void Raise(const auto& happening) { engine::Engine::Current().Events().Raise(happening); }

void Notice(const std::string& text) { Raise(MenuNotice{text}); }

void SetFrozen(bool frozen) {
    if (ApplicationManager::applicationIsQuitting()) return;
    if (auto* manager = ApplicationManager::Instance()) manager->isFrozen = frozen;
}

}  // namespace

const std::vector<std::string>& UIController::FooterButtons() {
    static const std::vector<std::string> buttons = {"chat",   "home",        "shop", "settings",
                                                     "puzzle", "link-puzzle", "share"};
    return buttons;
}

UIController* UIController::instance() { return Current().Get(); }

void UIController::Awake() { Current() = this; }

void UIController::OnDestroy() {
    // A later controller may have taken the slot in its own Awake; the end of this one must not
    // clear it.
    if (Current().Get() == this) Current().Reset();
}

bool UIController::PressFooter(const std::string& button) {
    const auto& buttons = FooterButtons();
    if (std::find(buttons.begin(), buttons.end(), button) == buttons.end()) {
        std::string names;
        for (const auto& name : buttons) names += (names.empty() ? "" : ", ") + name;
        Notice("no footer button \"" + button + "\": one of " + names);
        return false;
    }
    // This check comes before the home and share branches, so those two are refused as well while
    // a panel is open.
    if (!openPanel_.empty()) {
        Notice("the footer is hidden while " + openPanel_ + " is open: /close first");
        return false;
    }
    if (button == "home") {
        OnHomeButton();
        return true;
    }
    if (button == "share") {
        // Sharing opens no panel: the house stays as it is while the picture is taken.
        const ScreenRegistry::Screen* share = ScreenRegistry::Current().Find(button);
        if (!share) {
            Notice(button + " is not available yet");
            return false;
        }
        share->open();
        return true;
    }
    return OpenScreen(button);
}

bool UIController::OpenScreen(const std::string& name) {
    // An unset chat or settings reference leaves this null, and the name is then looked up in the
    // registry like any other.
    engine::GameObject* own = name == kChat ? panelChat.Get() : name == kSettings ? panelSettings.Get() : nullptr;
    const ScreenRegistry::Screen* screen = own ? nullptr : ScreenRegistry::Current().Find(name);
    if (!own && !screen) {
        Notice(name + " is not available yet");
        return false;
    }
    // The name takes the front before the screen opens, so an OpenedUI call for the same name from
    // inside open() returns at once.
    Opened(name);
    if (own) {
        // Recording the panel as active here keeps the next ObserveOwnPanels from taking it for a
        // change made elsewhere.
        own->SetActive(true);
        (own == panelChat.Get() ? chatWasActive_ : settingsWasActive_) = true;
    } else {
        screen->open();
    }
    return true;
}

void UIController::Opened(const std::string& name) {
    openPanel_ = name;
    if (auto* footer = panelFooter.Get()) footer->SetActive(false);
    isMenuOpen = true;
    SetFrozen(true);
    Raise(PanelOpened{name});
    FollowSwitcher();
}

bool UIController::CloseOpenPanel() {
    if (openPanel_.empty()) return false;
    // A copy, because ClosedUI clears openPanel_ and still needs the name for its event.
    const std::string name = openPanel_;
    engine::GameObject* own = name == kChat ? panelChat.Get() : name == kSettings ? panelSettings.Get() : nullptr;
    if (own) {
        own->SetActive(false);
        (own == panelChat.Get() ? chatWasActive_ : settingsWasActive_) = false;
    } else if (const ScreenRegistry::Screen* screen = ScreenRegistry::Current().Find(name); screen && screen->close) {
        screen->close();
    }
    // If the screen's close has already called ClosedUI, the name no longer matches and
    // PanelClosed is not raised twice.
    ClosedUI(name);
    return true;
}

void UIController::OpenedUI(const std::string& name) {
    if (openPanel_ == name) return;
    CloseOpenPanel();
    Opened(name);
}

void UIController::ClosedUI(const std::string& name) {
    if (openPanel_ != name) return;  // closed twice, or never opened through here
    openPanel_.clear();
    isMenuOpen = false;
    SetFrozen(false);
    if (auto* footer = panelFooter.Get()) footer->SetActive(true);
    Raise(PanelClosed{name});
    FollowSwitcher();
}

void UIController::OnHomeButton() {
    Raise(CameraHomeRequested{});
    SetFrozen(false);
}

void UIController::ObserveOwnPanels() {
    const bool chat = panelChat && panelChat->activeSelf();
    const bool settings = panelSettings && panelSettings->activeSelf();
    if (chat == chatWasActive_ && settings == settingsWasActive_) return;
    chatWasActive_ = chat;
    settingsWasActive_ = settings;
    const std::string before = openPanel_;
    const bool ownBefore = before == kChat || before == kSettings;
    // Picks an own panel that is on but not in front. With chat in front and both on, this gives
    // settings; with nothing in front and both on, chat wins.
    const char* now = chat && before != kChat ? kChat : settings && before != kSettings ? kSettings : nullptr;
    if (ownBefore && now) {
        // From one to the other: the footer stays hidden and the house frozen.
        if (auto* old = (before == kChat ? panelChat : panelSettings).Get()) old->SetActive(false);
        (before == kChat ? chatWasActive_ : settingsWasActive_) = false;
        openPanel_ = now;
        Raise(PanelClosed{before});
        Raise(PanelOpened{now});
    } else if (now && before.empty()) {
        Opened(now);
    } else if (ownBefore && !(before == kChat ? chat : settings)) {
        ClosedUI(before);
    }
    // Opened and ClosedUI already do this; the direct swap above does not, and needs it.
    FollowSwitcher();
}

void UIController::FollowSwitcher() {
    auto* bar = switcher.Get();
    if (!bar) return;
    const bool own = openPanel_ == kChat || openPanel_ == kSettings;
    if (!own) {
        bar->OnShrink();
        return;
    }
    const bool chat = openPanel_ == kChat;
    bar->OnExpand();
    // Set directly: SwitchPanel would also turn panels on and off, and here only the switcher's
    // record has to follow.
    bar->currentPanel = (chat ? panelChat : panelSettings).Get();
    bar->SwitchIcons(chat ? bar->headChatIcon.Get() : bar->headSettingIcon.Get());
}

void UIController::LateUpdate() { ObserveOwnPanels(); }

}  // namespace lumi
