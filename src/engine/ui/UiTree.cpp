/*
 * Reads the live UI in two forms: an indented text dump, where Walk prints what Describe returns,
 * and a flat list of widgets on screen, where CollectVisible clips what AsWidget recognises. Both
 * start from the root canvases, visit parents before children, and skip an inactive object with
 * everything below it. A disabled component counts as absent in both.
 */
#include "engine/ui/UiTree.h"

#include "engine/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/WidgetKind.h"

#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace lumi::engine {

namespace {

// Two decimals keep the dump short: 0.256 prints as 0.26. snprintf bounds the write to the buffer.
std::string Number(float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

const char* Flag(bool value) { return value ? "true" : "false"; }

// A disabled component gives null, so the type checks fall through to the next: an object with a
// disabled Button and an enabled Image is treated as an Image.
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
        // Only described objects add a level, so a Text inside a plain holder under a Canvas is
        // indented by two spaces, not four.
        ++depth;
    }
    for (const Transform* child : object.transform().children()) Walk(*child->gameObject(), depth, lines);
}

// The overlap of two rectangles; zero-sized where they do not meet.
Rect Intersect(const Rect& a, const Rect& b) {
    const float left = std::max(a.x, b.x), bottom = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width), top = std::min(a.y + a.height, b.y + b.height);
    // Without the floor at zero, spans 0..10 and 20..30 would give a width of 10 - 20 = -10.
    return {left, bottom, std::max(0.0f, right - left), std::max(0.0f, top - bottom)};
}

// The first active label at or below the object, depth first.
const Text* Label(const GameObject& object) {
    if (!object.IsAlive() || !object.activeInHierarchy()) return nullptr;
    if (auto* text = Enabled<Text>(object)) return text;
    for (const Transform* child : object.transform().children())
        if (const Text* found = Label(*child->gameObject())) return found;
    return nullptr;
}

// Controls are tested before Text and Image because one object often carries both, as
// UiBuild::MakeButton puts an Image and a Button on the same box. The caller fills in the
// rectangles.
std::optional<UiTree::Widget> AsWidget(const GameObject& object) {
    UiTree::Widget widget;
    if (Enabled<Button>(object) || Enabled<Toggle>(object)) {
        widget.kind = Enabled<Button>(object) ? "Button" : "Toggle";
        // Takes the first label found in child order, even one whose text is empty.
        for (const Transform* child : object.transform().children())
            if (const Text* label = Label(*child->gameObject())) {
                widget.text = label->text;
                break;
            }
    } else if (auto* field = Enabled<InputField>(object)) {
        widget.kind = "InputField";
        widget.text = field->text();
    } else if (Enabled<ScrollRect>(object)) {
        widget.kind = "ScrollRect";
    } else if (auto* text = Enabled<Text>(object)) {
        widget.kind = "Text";
        widget.text = text->text;
    } else if (auto* image = Enabled<Image>(object)) {
        widget.kind = "Image";
        widget.text = image->sprite;
    } else {
        return std::nullopt;
    }
    // Replaces only the reported kind. An object with a WidgetKind and none of the components
    // above has already returned nullopt.
    if (auto* kind = Enabled<WidgetKind>(object); kind && !kind->kind.empty()) widget.kind = kind->kind;
    widget.name = object.name;
    widget.object = &object;
    return widget;
}

// The clip is passed down and can only shrink. Children are visited even when their parent is
// fully clipped, since a child's rectangle may reach outside its parent's.
void CollectVisible(const GameObject& object, const Rect& clip, std::vector<UiTree::Widget>& out) {
    if (!object.IsAlive() || !object.activeInHierarchy()) return;
    const auto* box = object.GetComponent<RectTransform>();
    if (!box) return;  // not placed on the UI: nothing of it or below it is drawn there
    const Rect rect = box->WorldRect();
    if (std::optional<UiTree::Widget> widget = AsWidget(object)) {
        widget->rect = rect;
        widget->visibleRect = Intersect(rect, clip);
        if (widget->visibleRect.width > 0.0f && widget->visibleRect.height > 0.0f) out.push_back(*widget);
    }
    // A scroll view shows its content only inside its viewport.
    Rect inner = clip;
    // The scroll view itself was tested against the outer clip; only its children get the narrower
    // one. With a viewport spanning 0..100, a child at 90..120 keeps 90..100 as its visible part.
    if (auto* scroll = Enabled<ScrollRect>(object)) {
        const RectTransform* view = scroll->viewport ? scroll->viewport.Get() : box;
        inner = Intersect(clip, view->WorldRect());
    }
    for (const Transform* child : object.transform().children()) CollectVisible(*child->gameObject(), inner, out);
}

}  // namespace

// Keeps each entry on one line whatever the text holds.
std::string UiTree::Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Backslashes are escaped along with quotes, so a typed backslash followed by n stays
        // distinct from a real line break.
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

std::vector<UiTree::Widget> UiTree::VisibleWidgets() {
    std::vector<Widget> widgets;
    for (Canvas* canvas : Canvas::RootCanvases()) {
        const auto* root = canvas->gameObject()->GetComponent<RectTransform>();
        // The canvas's own rectangle is the first clip, so widgets wholly outside it are left out.
        // A canvas without a RectTransform adds nothing.
        if (root) CollectVisible(*canvas->gameObject(), root->WorldRect(), widgets);
    }
    return widgets;
}

std::string UiTree::Describe(const GameObject& object) {
    const std::string name = Quote(object.name);
    // The checks run in the same order as in AsWidget, so both agree on which component stands for
    // an object. Here WidgetKind is not consulted, and a Canvas gets a line of its own.
    if (auto* button = Enabled<Button>(object)) return "Button " + name + " interactable=" + Flag(button->interactable);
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
        // A Filled image shows its amount even when full; other types show it only below 1.
        if (image->type == Image::Type::Filled || image->fillAmount() < 1.0f)
            line += " fill=" + Number(image->fillAmount());
        return line;
    }
    if (auto* canvas = Enabled<Canvas>(object))
        return "Canvas " + name + " order=" + std::to_string(canvas->sortingOrder);
    // An empty string tells Walk to print no line and keep the indentation for the children.
    return {};
}

// An inactive canvas gives an empty list, because Walk returns before adding a line.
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
