/*
 * Turns a tap on the content into the page under it and moves the snapping view there.
 */
#include "ui/ScrollViewContent.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "ui/SnapScrollRect.h"

#include <algorithm>
#include <cmath>

namespace lumi {

int ScrollViewContent::PageAt(glm::vec2 point) const {
    const auto* content = gameObject()->GetComponent<engine::RectTransform>();
    const auto* view = snapScroll ? snapScroll->scroll.Get() : nullptr;
    if (!content || numItems < 1) return 0;
    const engine::Rect box = content->rect();
    const glm::vec2 local = content->InverseTransformPoint(point);
    const bool vertical = view && !view->horizontal && view->vertical;
    // Pages run left to right, or (as the normalised position does) bottom to top.
    const float along = vertical ? local.y - box.y : local.x - box.x;
    const float length = vertical ? box.height : box.width;
    if (length <= 0.0f) return 0;
    // With three pages over a length of 1800, a tap at 700 gives floor(700 / 600) = 1, the second
    // page. The clamp keeps a tap right on the far edge, at 1800, on page 2 instead of 3.
    const int page = static_cast<int>(std::floor(along / (length / static_cast<float>(numItems))));
    return std::clamp(page, 0, numItems - 1);
}

void ScrollViewContent::OnPointerClick(glm::vec2 point) {
    if (auto* snap = snapScroll.Get()) snap->MoveToPage(PageAt(point));
}

}  // namespace lumi
