/*
 * Finds room for a few caption lines on a crowded screen and draws them in a box on a canvas of
 * its own. The constructor builds the canvas once, hidden, and keeps it across scene loads. Show
 * then gathers the screen boxes to keep clear of, measures the text at each width and asks
 * FreeSpot for a place until one fits. The search works in screen pixels from the top left, and
 * only its result is converted to canvas coordinates.
 */
#include "app/CaptionOverlay.h"

#include "app/InjectionCommands.h"
#include "app/VirtualScreen.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiBuild.h"
#include "engine/ui/UiTree.h"

#include <algorithm>
#include <cmath>

namespace lumi {

using engine::Rect;

namespace {

constexpr float kMargin = 8.0f;  // inside the box, and from the screen's edges
constexpr float kStep = 10.0f;   // the grid the box's corner is tried on
constexpr const char* kCanvasName = "Happenings";

// The comparisons are strict, so boxes that merely share an edge do not overlap: one ending at x
// 308 leaves room for one starting at 308.
bool Overlap(const Rect& a, const Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

CaptionOverlay::CaptionOverlay() {
    auto* canvas = engine::Canvas::Create(kCanvasName, {VirtualScreen::kWidth, VirtualScreen::kHeight}, kSortingOrder);
    engine::Object::DontDestroyOnLoad(canvas->gameObject());
    auto* root = canvas->gameObject()->GetComponent<engine::RectTransform>();
    auto* box = engine::UiBuild::Place("HappeningsBox", root, {0, 0}, {kWidths[0], 40});
    auto* backdrop = engine::UiBuild::Fill(*box, {0.0f, 0.0f, 0.0f, 0.45f});
    backdrop->raycastTarget = false;
    auto* text = engine::UiBuild::Label("HappeningsText", box, {0, 0}, {kWidths[0] - 2 * kMargin, 24}, "", kFontSize);
    text->color = {1.0f, 1.0f, 0.96f, 1.0f};
    text->raycastTarget = false;
    canvas->gameObject()->SetActive(false);
    canvas_ = canvas->gameObject();
    box_ = box;
    text_ = text;
}

CaptionOverlay::~CaptionOverlay() {
    // After the app has stopped its objects are gone with the engine.
    if (!engine::Engine::HasCurrent()) return;
    // The box and its text are children of this canvas and go with it.
    if (auto* canvas = canvas_.Get()) engine::Object::Destroy(canvas);
}

std::optional<Rect> CaptionOverlay::Box() const {
    const auto* canvas = canvas_.Get();
    const auto* box = box_.Get();
    if (!canvas || !box || !canvas->activeSelf()) return std::nullopt;
    return VirtualScreen::ToScreen(box->WorldRect());
}

// Measures by writing the lines and width into the real label, so after a call the label holds
// what was last measured. Show relies on this: it stops at the first fit, and the text is then
// already the right one.
float CaptionOverlay::HeightFor(const std::vector<std::string>& lines, float width) {
    auto* text = text_.Get();
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    text->text = joined;
    text->rectTransform()->sizeDelta = {width - 2 * kMargin, 24};
    // The estimate counts a fixed glyph width; real glyphs run a little wider.
    return std::ceil(text->preferredHeight() * 1.2f) + 2 * kMargin;
}

std::optional<Rect> CaptionOverlay::FreeSpot(glm::vec2 size, const std::vector<Rect>& taken) {
    // The last corner that keeps the margin: a box of 420x57 can start at x 852 and y 655 at most.
    const float right = VirtualScreen::kWidth - kMargin - size.x;
    const float bottom = VirtualScreen::kHeight - kMargin - size.y;
    if (right < kMargin || bottom < kMargin) return std::nullopt;
    // Rows are tried from the bottom up and each from the left, so a lower place wins over one
    // further left.
    for (float y = bottom; y >= kMargin; y -= kStep)
        for (float x = kMargin; x <= right;) {
            const Rect spot{x, y, size.x, size.y};
            const auto in = std::find_if(taken.begin(), taken.end(), [&](const Rect& r) { return Overlap(spot, r); });
            if (in == taken.end()) return spot;
            // Nothing left of that box's right edge fits on this row.
            x = std::max(x + kStep, std::ceil((in->x + in->width - kMargin) / kStep) * kStep + kMargin);
        }
    return std::nullopt;
}

std::vector<Rect> CaptionOverlay::Controls() const {
    std::vector<Rect> controls;
    for (const engine::UiTree::Widget& widget : engine::UiTree::VisibleWidgets()) {
        const bool control = widget.kind == "Button" || widget.kind == "Toggle" || widget.kind == "InputField" ||
                             widget.kind == "ScrollRect";
        if (control) controls.push_back(VirtualScreen::ToScreen(widget.visibleRect));
    }
    return controls;
}

std::optional<Rect> CaptionOverlay::LumiBox() const {
    const engine::GameObject* lumi = engine::GameObject::Find("Lumi");
    return lumi ? InjectionCommands::Locate(*lumi) : std::nullopt;
}

void CaptionOverlay::Show(const std::vector<std::string>& lines) {
    auto* canvas = canvas_.Get();
    auto* box = box_.Get();
    if (!canvas || !box || !text_.Get()) return;
    // Measured with the box away, so it is never in its own way.
    canvas->SetActive(false);
    if (lines.empty()) return;
    std::vector<Rect> controls = Controls();
    // Two lists for two passes. The first pass keeps off Lumi through every line count and width,
    // so even a single line beside her is preferred to more lines over her; only when that fails
    // does the second pass avoid the controls alone.
    std::vector<Rect> withLumi = controls;
    if (const auto lumi = LumiBox()) withLumi.push_back(*lumi);
    // Controls first, then Lumi, then as many of the latest lines as fit.
    for (const std::vector<Rect>* taken : {&withLumi, &controls})
        for (std::size_t shown = lines.size(); shown > 0; --shown) {
            // Drops the oldest lines first: of three lines, all three are tried at the four
            // widths, then the last two, then the last one.
            const std::vector<std::string> latest(lines.end() - static_cast<std::ptrdiff_t>(shown), lines.end());
            for (float width : kWidths) {
                const float height = HeightFor(latest, width);
                const auto spot = FreeSpot({width, height}, *taken);
                if (!spot) continue;
                box->sizeDelta = {spot->width, spot->height};
                text_->rectTransform()->sizeDelta = {spot->width - 2 * kMargin, spot->height - 2 * kMargin};
                // The position is the box's centre, not its corner: a 420x57 spot at (8, 655)
                // gives (218, 683.5) before conversion.
                box->anchoredPosition = VirtualScreen::ToCanvas({spot->x + spot->width * 0.5f, spot->y + spot->height * 0.5f});
                // Reached only with a spot found; otherwise the canvas stays off, as it was
                // switched at the start of the call.
                canvas->SetActive(true);
                return;
            }
        }
}

}  // namespace lumi
