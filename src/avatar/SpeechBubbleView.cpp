/*
 * Mirrors a list of bubbles as panels on a screen canvas. Each Show call first removes panels
 * whose bubble is no longer listed, then makes the missing ones, and finally refreshes text, size,
 * opacity and position of them all. Callers therefore pass the full list each time, and an empty
 * list clears the display.
 */
#include "avatar/SpeechBubbleView.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace lumi {

namespace {
// Used for the canvas and for the projection's aspect ratio, so that projected points and panel
// positions share one coordinate system.
constexpr glm::vec2 kScreen(1280.0f, 720.0f);
constexpr float kPadding = 14.0f;
constexpr int kFontSize = 22;
}  // namespace

SpeechBubbleView::~SpeechBubbleView() {
    // Gone with its scene already when the engine shuts down; otherwise it goes with its owner.
    if (auto* canvas = canvas_.Get(); canvas && engine::Engine::HasCurrent())
        engine::Object::Destroy(canvas->gameObject());
}

// Matches by address, so two bubbles with equal text still get separate panels; null also when the
// panel's object has been destroyed.
engine::GameObject* SpeechBubbleView::PanelOf(const SpeechBubble& bubble) const {
    for (const Panel& panel : panels_)
        if (panel.bubble.get() == &bubble) return panel.object.Get();
    return nullptr;
}

SpeechBubbleView::Panel SpeechBubbleView::MakePanel(const std::shared_ptr<SpeechBubble>& bubble) {
    // The canvas is made with the first bubble, and again if it has since been destroyed.
    if (!canvas_) canvas_ = engine::Canvas::Create("SpeechBubbles", kScreen, 40);
    auto* root = canvas_->gameObject()->GetComponent<engine::RectTransform>();
    auto* rect = engine::RectTransform::Create(std::string("Bubble_") + SpeechbubbleTypeName(bubble->type()), root);
    auto* background = rect->gameObject()->AddComponent<engine::Image>();
    // Neither the background nor the text takes pointer hits, so a bubble does not block what lies
    // under it.
    background->raycastTarget = false;
    auto* label = engine::RectTransform::Create("Text", rect);
    label->anchorMin = {0.0f, 0.0f};
    label->anchorMax = {1.0f, 1.0f};
    // With anchors stretched to the parent's corners, a negative size is an inset: 28 less than
    // the panel each way, or 14 per side.
    label->sizeDelta = {-2.0f * kPadding, -2.0f * kPadding};
    auto* text = label->gameObject()->AddComponent<engine::Text>();
    text->raycastTarget = false;
    text->text = bubble->text();
    text->fontSize = kFontSize;
    text->alignment = engine::Text::Anchor::MiddleCenter;
    return {bubble, rect->gameObject(), background, text};
}

void SpeechBubbleView::Show(const std::vector<std::shared_ptr<SpeechBubble>>& bubbles, const glm::vec3& head) {
    // Bubbles gone: their panels go too.
    std::erase_if(panels_, [&](const Panel& panel) {
        // A panel whose object was destroyed elsewhere is dropped too, and the loop below builds a
        // new one for its bubble.
        const bool kept = std::find(bubbles.begin(), bubbles.end(), panel.bubble) != bubbles.end() && panel.object;
        if (!kept)
            if (auto* object = panel.object.Get()) engine::Object::Destroy(object);
        return !kept;
    });
    for (const auto& bubble : bubbles)
        if (!PanelOf(*bubble)) panels_.push_back(MakePanel(bubble));

    const engine::Camera* camera = engine::Camera::Main();
    for (Panel& panel : panels_) {
        auto* rect = panel.object->GetComponent<engine::RectTransform>();
        auto* text = panel.text.Get();
        auto* background = panel.background.Get();
        if (!rect || !text || !background) continue;
        const SpeechBubble& bubble = *panel.bubble;
        text->text = bubble.text();
        // As tall as its lines, measured at the width it wraps to.
        rect->sizeDelta = {kWidth, 100.0f};
        // The width has to be set before this, since wrapping depends on it. A text height of 50
        // gives 78; one of 15 would give 43 and is raised to 48.
        const float height = std::max(48.0f, text->preferredHeight() + 2.0f * kPadding);
        rect->sizeDelta = {kWidth, height};
        const float opacity = bubble.Opacity();
        background->color = {1.0f, 0.99f, 0.95f, opacity};
        text->color = {0.17f, 0.12f, 0.1f, opacity};
        bool visible = true;
        if (bubble.type() == SpeechbubbleType::TOP_2D) {
            rect->anchoredPosition = {0.0f, kTopY};
        } else if (bubble.type() == SpeechbubbleType::BOTTOM_2D) {
            rect->anchoredPosition = {0.0f, kBottomY};
        } else {
            // Over her head as the camera sees it; hidden while she is behind it.
            visible = camera != nullptr;
            if (camera) {
                const glm::vec4 clip = camera->ProjectionMatrix(kScreen.x / kScreen.y) * camera->ViewMatrix() *
                                       glm::vec4(head + glm::vec3(0.0f, kAboveHead, 0.0f), 1.0f);
                // A w near zero or negative means the point is at or behind the camera, where the
                // division below would blow up or mirror it.
                visible = clip.w > 1e-4f;
                if (visible) {
                    const glm::vec2 ndc(clip.x / clip.w, clip.y / clip.w);
                    // Normalised coordinates run from -1 to 1, so 0.5 across becomes 0.5 * 1280 *
                    // 0.5 = 320 from the centre. Adding half the height puts the bubble's lower
                    // edge, not its middle, at the point.
                    const glm::vec2 at = ndc * kScreen * 0.5f + glm::vec2(0.0f, height * 0.5f);
                    // Kept whole on screen, however near the edge her head is.
                    const glm::vec2 limit = (kScreen - glm::vec2(kWidth, height)) * 0.5f;
                    // For a panel 48 high the vertical limit is (720 - 48) / 2 = 336 either way
                    // from the centre.
                    rect->anchoredPosition = glm::clamp(at, -limit, limit);
                }
            }
        }
        // Switched on a change only, so a steady panel is not reactivated every frame.
        if (panel.object->activeSelf() != visible) panel.object->SetActive(visible);
    }
}

}  // namespace lumi
