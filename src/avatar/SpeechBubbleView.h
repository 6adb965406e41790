#pragma once

#include "avatar/SpeechBubble.h"
#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <memory>
#include <vector>

namespace lumi {

// What the bubble display shows on screen: one UI panel with its text per visible bubble, on a
// canvas of its own over the screen. TOP_2D and BOTTOM_2D bubbles sit at fixed places near the
// top and the bottom; the others float over her head as the main camera sees it. Each bubble's
// panel and text take its opacity, so they fade in its last second. Nothing in it catches taps.
class SpeechBubbleView {
public:
    static constexpr float kWidth = 520.0f;      // of a bubble, in canvas units
    static constexpr float kTopY = 250.0f;       // centre of a TOP_2D bubble above the screen's centre
    static constexpr float kBottomY = -250.0f;   // centre of a BOTTOM_2D bubble
    static constexpr float kAboveHead = 0.35f;   // metres over her head the others float at

    SpeechBubbleView() = default;
    ~SpeechBubbleView();
    SpeechBubbleView(const SpeechBubbleView&) = delete;
    SpeechBubbleView& operator=(const SpeechBubbleView&) = delete;

    // Brings the panels in line with the bubbles; `head` is the point bubbles that follow rise
    // from (world space).
    void Show(const std::vector<std::shared_ptr<SpeechBubble>>& bubbles, const glm::vec3& head);

    // The panel drawn for a bubble (none when it is not shown).
    engine::GameObject* PanelOf(const SpeechBubble& bubble) const;
    engine::Canvas* canvas() const { return canvas_.Get(); }

private:
    struct Panel {
        std::shared_ptr<SpeechBubble> bubble;
        engine::Ref<engine::GameObject> object;
        engine::Ref<engine::Image> background;
        engine::Ref<engine::Text> text;
    };
    Panel MakePanel(const std::shared_ptr<SpeechBubble>& bubble);

    engine::Ref<engine::Canvas> canvas_;
    std::vector<Panel> panels_;
};

}  // namespace lumi
