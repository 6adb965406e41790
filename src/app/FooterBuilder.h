#pragma once

#include "engine/ui/RectTransform.h"

namespace lumi {

class SettingManager;
class UIController;

// Lays out the house's top-level user interface under its UI root: the footer bar (chat, home,
// shop, settings, puzzle, link-puzzle, share), the settings panel and the chat panel's close
// button, with the controller that opens one panel at a time.
struct FooterBuilder {
    static UIController* BuildInto(engine::RectTransform& topRoot, engine::RectTransform& chatPanel);
    // The settings panel alone, hidden (also used on its own by tests).
    static SettingManager* BuildSettings(engine::RectTransform& parent, engine::GameObject* footer);
};

}  // namespace lumi
