/*
 * Builds the basic boxes, labels, buttons and toggles as game objects. Place creates the
 * positioned object, and Label, MakeButton and MakeToggle start from it and add their components,
 * so a button is one box with a backdrop image, a child label if it has text, and the Button
 * itself.
 */
#include "ui/Widgets.h"

#include "engine/GameObject.h"

#include <algorithm>

namespace lumi {

using engine::RectTransform;

RectTransform* Widgets::Place(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size) {
    auto* rect = RectTransform::Create(name, parent);
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

engine::Image* Widgets::Backdrop(RectTransform& box, glm::vec4 colour) {
    auto* image = box.gameObject()->AddComponent<engine::Image>();
    image->color = colour;
    return image;
}

engine::Text* Widgets::Label(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size,
                             const std::string& text, int fontSize) {
    auto* label = Place(name, parent, position, size)->gameObject()->AddComponent<engine::Text>();
    label->text = text;
    // A size of 10 is raised to 14; larger sizes pass unchanged.
    label->fontSize = std::max(fontSize, kMinFontSize);
    label->color = kTextColour;
    // Keeps the text from catching taps meant for the box behind it.
    label->raycastTarget = false;
    return label;
}

engine::Button* Widgets::MakeButton(const std::string& name, RectTransform* parent, glm::vec2 position,
                                    glm::vec2 size, const std::string& text, int fontSize) {
    auto* box = Place(name, parent, position, size);
    Backdrop(*box, kButtonColour);
    // The label keeps 4 units free on each side: a 200x50 button gets one of 192x42.
    if (!text.empty()) Label("Label", box, {0, 0}, size - glm::vec2(8, 8), text, fontSize);
    return box->gameObject()->AddComponent<engine::Button>();
}

// In a box 200 wide the label is 152 wide and centred 20 to the right, from -56 to 96, which
// leaves 44 units free on the left and 4 on the right.
engine::Toggle* Widgets::MakeToggle(const std::string& name, RectTransform* parent, glm::vec2 position,
                                    glm::vec2 size, const std::string& text, int fontSize) {
    auto* box = Place(name, parent, position, size);
    Backdrop(*box, kButtonColour);
    // The check box is drawn at the left edge: the label starts after it.
    if (!text.empty()) Label("Label", box, {20, 0}, size - glm::vec2(48, 8), text, fontSize);
    return box->gameObject()->AddComponent<engine::Toggle>();
}

}  // namespace lumi
