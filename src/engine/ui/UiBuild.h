#pragma once

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>

namespace lumi::engine {

class Button;
class Image;
class RectTransform;
class Text;

// The few pieces every panel is built of, placed by centre and size in the parent.
class UiBuild {
public:
    static RectTransform* Place(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size);
    // An image filling the box; it also catches taps, so the control under it receives them.
    static Image* Fill(RectTransform& box, glm::vec4 colour, const std::string& sprite = {});
    static Text* Label(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size,
                       const std::string& text, int fontSize);
    // A box in the buttons' colour, with a label when `text` is not empty.
    static Button* MakeButton(const std::string& name, RectTransform* parent, glm::vec2 position, glm::vec2 size,
                              const std::string& text, int fontSize);
};

}  // namespace lumi::engine
