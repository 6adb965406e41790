#pragma once

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace lumi {

// The few widgets the menus, the settings and the dialogs are laid out from, on the 1280x720
// landscape canvas (positions from the parent's centre, y up). Texts are at least 14 px.
struct Widgets {
    static constexpr glm::vec4 kButtonColour{0.95f, 0.75f, 0.45f, 1.0f};
    static constexpr glm::vec4 kPanelColour{1.0f, 0.97f, 0.92f, 1.0f};
    static constexpr glm::vec4 kTextColour{0.2f, 0.12f, 0.06f, 1.0f};
    static constexpr int kMinFontSize = 14;
    // The landscape canvas every screen is laid out on.
    static constexpr glm::vec2 kScreenSize{1280.0f, 720.0f};

    static engine::RectTransform* Place(const std::string& name, engine::RectTransform* parent, glm::vec2 position,
                                        glm::vec2 size);
    // A coloured box that also catches taps.
    static engine::Image* Backdrop(engine::RectTransform& box, glm::vec4 colour);
    static engine::Text* Label(const std::string& name, engine::RectTransform* parent, glm::vec2 position,
                               glm::vec2 size, const std::string& text, int fontSize);
    static engine::Button* MakeButton(const std::string& name, engine::RectTransform* parent, glm::vec2 position,
                                      glm::vec2 size, const std::string& text, int fontSize = 20);
    // A labelled on/off switch, drawn with its check box.
    static engine::Toggle* MakeToggle(const std::string& name, engine::RectTransform* parent, glm::vec2 position,
                                      glm::vec2 size, const std::string& text, int fontSize = 20);
};

}  // namespace lumi
