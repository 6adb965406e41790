/*
 * Places each active child below the previous one by rewriting its anchors, size and position,
 * then optionally fits the group's height to the running total.
 */
#include "engine/ui/VerticalLayoutGroup.h"

#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace lumi::engine {

void VerticalLayoutGroup::Rebuild() {
    auto* self = gameObject()->GetComponent<RectTransform>();
    if (!self) return;
    float stacked = 0.0f;
    int placed = 0;
    for (Transform* child : transform().children()) {
        GameObject* object = child->gameObject();
        auto* box = object->GetComponent<RectTransform>();
        if (!box || !object->activeSelf() || !object->IsAlive()) continue;
        // Spacing goes between children, so the first one placed gets none.
        if (placed++ > 0) stacked += spacing;
        const Rect before = box->rect();  // taken before the anchors change
        const float height = before.height;
        const float width =
            childControlWidth ? std::max(0.0f, self->rect().width - paddingLeft - paddingRight) : before.width;
        box->anchorMin = box->anchorMax = {0.0f, 1.0f};
        box->sizeDelta = {width, height};
        // The offset runs from the top-left corner to the child's pivot: with paddingTop 5,
        // nothing stacked, height 20 and pivot.y 0.5, y is -(5 + 0 + 10) = -15.
        box->anchoredPosition = {paddingLeft + box->pivot.x * width,
                                 -(paddingTop + stacked + (1.0f - box->pivot.y) * height)};
        stacked += height;
    }
    if (fitHeight) self->SetSize({self->rect().width, paddingTop + stacked + paddingBottom});
}

}  // namespace lumi::engine
