/*
 * Builds UI objects in layers: Place makes the positioned box, and the other helpers add an image,
 * text or button to one.
 */
#include "engine/ui/UiBuild.h"

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace lumi::engine {

// The anchors and pivot keep their defaults of 0.5, so position runs from the parent's centre to
// the box's centre, and sizeDelta is the actual size.
RectTransform* UiBuild::Place(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size) {
    auto* rect = RectTransform::Create(name, parent);
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

Image* UiBuild::Fill(RectTransform& box, glm::vec4 colour, const std::string& sprite) {
    auto* image = box.gameObject()->AddComponent<Image>();
    image->color = colour;
    image->sprite = sprite;
    return image;
}

Text* UiBuild::Label(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size,
                     const std::string& text, int fontSize) {
    auto* label = Place(name, parent, position, size)->gameObject()->AddComponent<Text>();
    label->text = text;
    label->fontSize = fontSize;
    return label;
}

Button* UiBuild::MakeButton(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size,
                            const std::string& text, int fontSize) {
    auto* box = Place(name, parent, position, size);
    Fill(*box, {0.95f, 0.75f, 0.45f, 1.0f});
    // Taking 8 off each dimension leaves a margin of 4 on every side: a 160 by 40 button gets a
    // 152 by 32 label.
    if (!text.empty()) Label("Label", box, {0, 0}, size - glm::vec2(8, 8), text, fontSize);
    return box->gameObject()->AddComponent<Button>();
}

}  // namespace lumi::engine
