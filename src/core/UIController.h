#pragma once

#include "engine/Component.h"
#include "core/UIManager.h"
#include "engine/Ref.h"

#include <string>
#include <vector>

namespace lumi {

// The house user interface: the footer bar and the one top-level panel open over the house.
// Opening a panel hides the footer and sets `isMenuOpen` and the application manager's
// `isFrozen`; the panel's close restores them. Panels and actions are reached by name through
// the ScreenRegistry; the chat and settings panels are this scene's own and register here.
// A panel that opens or closes by itself (the chat opening after the switch into the house,
// a screen's own close button) is noticed as well, so every opening and closing is reported
// as PanelOpened / PanelClosed.
class UIController : public engine::Component {
public:
    static constexpr const char* kChat = "chat";
    static constexpr const char* kSettings = "settings";
    // The footer's buttons in their order on the bar; "home" and "share" open no panel.
    static const std::vector<std::string>& FooterButtons();

    // The one of this run, or null.
    static UIController* instance();

    engine::Ref<engine::GameObject> panelFooter;
    engine::Ref<engine::GameObject> panelChat;
    engine::Ref<engine::GameObject> panelSettings;
    // Switches between the chat and the settings while either is open (its bar shows then).
    engine::Ref<UIManager> switcher;
    bool isMenuOpen = false;

    // A footer button by name; false (with a notice) when it cannot act now.
    bool PressFooter(const std::string& button);
    // The panel in front, or empty.
    const std::string& OpenPanel() const { return openPanel_; }
    // Closes the panel in front through its own close; false when none is open.
    bool CloseOpenPanel();
    // A screen that closed by itself (its own close button): the footer comes back.
    void ClosedUI(const std::string& name);
    // A registered screen that opened by itself (its own command): it takes the front, and the
    // panel that was there closes first.
    void OpenedUI(const std::string& name);
    void OnHomeButton();

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    bool OpenScreen(const std::string& name);
    void Opened(const std::string& name);
    void RegisterOwnPanel(const char* name, engine::Ref<engine::GameObject>& panel);
    // The chat and settings panels turned on or off by someone else (the chat opening after
    // the switch into the house, the switcher going from one to the other).
    void ObserveOwnPanels();
    // The switcher follows the own panel in front, and shows only while one is.
    void FollowSwitcher();

    std::string openPanel_;
    bool chatWasActive_ = false;
    bool settingsWasActive_ = false;
};

}  // namespace lumi
