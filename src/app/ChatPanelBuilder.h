#pragma once

#include "engine/ui/RectTransform.h"

#include <string>

namespace lumi {

class UIChatController;

// Lays out a chat panel under `parent`: input field and send button, the scrolling log with
// its entry templates, the reconnecting notice with cancel, the gem balance and the flying
// gem, the face close-up camera. The menu and the house each get one.
struct ChatPanelBuilder {
    static UIChatController* Build(engine::RectTransform& parent, const std::string& name);
    // Fills an existing panel object (the house scene makes its own, inactive).
    static UIChatController* BuildInto(engine::RectTransform& panel);
};

}  // namespace lumi
