/*
 * Swaps panels and head icons, remembering the current one of each so that the next switch can
 * turn off the old panel and repaint the old icon.
 */
#include "core/UIManager.h"

#include "engine/GameObject.h"

namespace lumi {

namespace {
void Show(engine::Ref<engine::GameObject>& object, bool shown) {
    if (auto* o = object.Get()) o->SetActive(shown);
}
}  // namespace

void UIManager::Start() {
    if (auto* icon = headChatIcon.Get()) {
        icon->color = selectedButtonColor;
        currentHeadIcon = icon;
    }
}

void UIManager::OnExpand() {
    Show(panelBigView, true);
    Show(panelSelfie, true);
    Show(panelSmallView, false);
    isExpanded = true;
}

void UIManager::OnShrink() {
    Show(panelBigView, false);
    Show(panelSelfie, false);
    Show(panelSmallView, true);
    isExpanded = false;
}

void UIManager::SwitchPanel(engine::GameObject* newPanel) {
    if (!isExpanded) OnExpand();
    // Passing the current panel again does not turn it off first; passing null only closes the
    // current one.
    if (auto* current = currentPanel.Get(); current && current != newPanel) current->SetActive(false);
    if (newPanel) newPanel->SetActive(true);
    currentPanel = newPanel;
}

void UIManager::SwitchIcons(engine::Image* newIcon) {
    // The old icon goes back to white before the new one is coloured, so passing the same icon
    // again leaves it selected.
    if (auto* current = currentHeadIcon.Get()) current->color = glm::vec4(1.0f);
    if (newIcon) newIcon->color = selectedButtonColor;
    currentHeadIcon = newIcon;
}

void UIManager::OnSettingsButton() {
    SwitchPanel(panelSettings.Get());
    SwitchIcons(headSettingIcon.Get());
}

void UIManager::OnChatButton() {
    SwitchPanel(panelChat.Get());
    SwitchIcons(headChatIcon.Get());
}

}  // namespace lumi
