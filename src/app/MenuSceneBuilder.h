#pragma once

#include "app/ConversationSettings.h"
#include "engine/SceneBuildSteps.h"

namespace lumi {

// The menu scene "Menu": the app-wide manager and the conversation client (both persistent),
// the avatar variables, the first scene's controller, and the menu's user interface: a chat
// panel, the house-load progress image whose button enters the house, the bonus panel.
class MenuSceneBuilder {
public:
    explicit MenuSceneBuilder(ConversationSettings settings) : settings_(std::move(settings)) {}
    void operator()(engine::SceneBuildSteps& steps) const;

private:
    ConversationSettings settings_;
};

}  // namespace lumi
