#include "engine/ui/UiTree.h"

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <cstdio>

namespace lumi::engine {

namespace {

// Keeps each entry on one line whatever the text holds.
std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

const char* Flag(bool value) { return value ? "true" : "false"; }

template <typename T>
T* Enabled(const GameObject& object) {
    T* widget = object.GetComponent<T>();
    return widget && widget->enabled() ? widget : nullptr;
}

void Walk(const GameObject& object, int depth, std::vector<std::string>& lines) {
    if (!object.IsAlive() || !object.activeInHierarchy()) return;
    const std::string line = UiTree::Describe(object);
    if (!line.empty()) {
        lines.push_back(std::string(static_cast<std::size_t>(depth) * 2, ' ') + line);
        ++depth;
    }
    for (const Transform* child : object.transform().children()) Walk(*child->gameObject(), depth, lines);
}

}  // namespace

std::string UiTree::Describe(const GameObject& object) {
    const std::string name = Quote(object.name);
    if (auto* button = Enabled<Button>(object))
        return "Button " + name + " interactable=" + Flag(button->interactable);
    if (auto* toggle = Enabled<Toggle>(object))
        return "Toggle " + name + " isOn=" + Flag(toggle->isOn()) + " interactable=" + Flag(toggle->interactable);
    if (auto* field = Enabled<InputField>(object))
        return "InputField " + name + " text=" + Quote(field->text()) + " interactable=" + Flag(field->interactable);
    if (auto* scroll = Enabled<ScrollRect>(object)) {
        const glm::vec2 at = scroll->normalizedPosition();
        return "ScrollRect " + name + " position=(" + Number(at.x) + "," + Number(at.y) + ")";
    }
    if (auto* text = Enabled<Text>(object)) return "Text " + name + " text=" + Quote(text->text);
    if (auto* image = Enabled<Image>(object)) {
        std::string line = "Image " + name;
        if (!image->sprite.empty()) line += " sprite=" + Quote(image->sprite);
        if (image->type == Image::Type::Filled || image->fillAmount() < 1.0f) line += " fill=" + Number(image->fillAmount());
        return line;
    }
    if (auto* canvas = Enabled<Canvas>(object)) return "Canvas " + name + " order=" + std::to_string(canvas->sortingOrder);
    return {};
}

std::vector<std::string> UiTree::Dump(const Canvas& canvas) {
    std::vector<std::string> lines;
    Walk(*canvas.gameObject(), 0, lines);
    return lines;
}

std::vector<std::string> UiTree::DumpAll() {
    std::vector<std::string> lines;
    for (Canvas* canvas : Canvas::RootCanvases()) {
        std::vector<std::string> part = Dump(*canvas);
        lines.insert(lines.end(), part.begin(), part.end());
    }
    return lines;
}

}  // namespace lumi::engine
