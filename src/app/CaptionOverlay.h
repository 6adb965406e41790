#pragma once

#include "engine/GameObject.h"
#include "engine/Ref.h"
#include "engine/ui/Rect.h"
#include "engine/ui/Text.h"

#include <optional>
#include <string>
#include <vector>

namespace lumi {

// The window's latest happenings, shown over the picture as the terminal prints them: a
// translucent box of lines on a UI canvas above everything else, taking no taps. It is placed
// where it covers no control (button, toggle, field or scroll view) and not Lumi, narrower or
// with fewer lines where the screen is full; where even one line would cover a control it is
// not shown.
class CaptionOverlay {
public:
    static constexpr int kSortingOrder = 1000;
    static constexpr int kFontSize = 14;
    // The widths tried, widest first, in virtual screen pixels.
    static constexpr float kWidths[] = {420.0f, 320.0f, 240.0f, 190.0f};

    CaptionOverlay();
    ~CaptionOverlay();
    CaptionOverlay(const CaptionOverlay&) = delete;
    CaptionOverlay& operator=(const CaptionOverlay&) = delete;

    // Shows these lines, oldest first (none hides the box), placed anew.
    void Show(const std::vector<std::string>& lines);
    // The box on the screen (top-left origin), when shown.
    std::optional<engine::Rect> Box() const;

    // Where a box of `size` fits on the 1280x720 screen touching none of `taken`, nearest the
    // bottom-left corner; nothing when there is no such place.
    static std::optional<engine::Rect> FreeSpot(glm::vec2 size, const std::vector<engine::Rect>& taken);

private:
    // The screen boxes of the controls drawn now, and of Lumi when she is on screen.
    std::vector<engine::Rect> Controls() const;
    std::optional<engine::Rect> LumiBox() const;
    // The box's height for these lines at that width.
    float HeightFor(const std::vector<std::string>& lines, float width);

    engine::Ref<engine::GameObject> canvas_;
    engine::Ref<engine::RectTransform> box_;
    engine::Ref<engine::Text> text_;
};

}  // namespace lumi
