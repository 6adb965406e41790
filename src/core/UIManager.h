#pragma once

#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/ui/Image.h"

#include <glm/vec4.hpp>

namespace lumi {

// The panel switcher: a big view (with the selfie) or a small one, one panel in front and the
// head icon of that panel painted as selected.
class UIManager : public engine::Component {
public:
    engine::Ref<engine::GameObject> panelBigView;
    engine::Ref<engine::GameObject> panelSmallView;
    engine::Ref<engine::GameObject> panelSelfie;
    engine::Ref<engine::GameObject> panelSettings;
    engine::Ref<engine::GameObject> panelChat;
    engine::Ref<engine::Image> headChatIcon;
    engine::Ref<engine::Image> headSettingIcon;
    glm::vec4 selectedButtonColor{0.95f, 0.55f, 0.2f, 1.0f};
    bool isExpanded = false;
    engine::Ref<engine::GameObject> currentPanel;
    engine::Ref<engine::Image> currentHeadIcon;

    void OnExpand();
    void OnShrink();
    void SwitchPanel(engine::GameObject* newPanel);
    void SwitchIcons(engine::Image* newIcon);
    void OnSettingsButton();
    void OnChatButton();
    // The wardrobe has its own screen: its icon here does nothing.
    void OnWardrobeButton() {}

protected:
    void Start() override;
};

}  // namespace lumi
