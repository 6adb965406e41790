/*
 * Computes each rectangle on demand by walking up the parents, so nothing is cached and a change
 * to an ancestor shows at the next call. Sizes resolve first, then anchor points, then positions
 * and scales in the root's space. The walk ends at an object whose direct parent has no
 * RectTransform; its anchoredPosition is taken as the world position. The setters invert the same
 * formulas and write only anchoredPosition or sizeDelta.
 */
#include "engine/ui/RectTransform.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"

#include <utility>

namespace lumi::engine {

RectTransform* RectTransform::Create(std::string name, RectTransform* parent) {
    GameObject* object = GameObject::Create(std::move(name));
    if (parent) object->transform().SetParent(&parent->transform(), false);
    return object->AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    Transform* parent = transform().parent();
    return parent ? parent->gameObject()->GetComponent<RectTransform>() : nullptr;
}

glm::vec2 RectTransform::ParentSize() const {
    const RectTransform* parent = parentRect();
    return parent ? parent->rect().size() : glm::vec2(0.0f);
}

Rect RectTransform::rect() const {
    // With equal anchors the stretch term is zero and sizeDelta is the size. With anchors 0 and 1,
    // a sizeDelta of -20 in a parent 400 wide gives 380.
    const glm::vec2 size = sizeDelta + ParentSize() * (anchorMax - anchorMin);
    const glm::vec2 corner = -pivot * size;
    return {corner.x, corner.y, size.x, size.y};
}

glm::vec2 RectTransform::AnchorReference() const {
    const RectTransform* parent = parentRect();
    if (!parent) return glm::vec2(0.0f);
    const Rect parentBox = parent->rect();
    return parentBox.min() + parentBox.size() * (anchorMin + (anchorMax - anchorMin) * pivot);
}

glm::vec2 RectTransform::WorldScale() const {
    const glm::vec3& own = transform().localScale;
    const glm::vec2 scale(own.x, own.y);
    const RectTransform* parent = parentRect();
    return parent ? scale * parent->WorldScale() : scale;
}

glm::vec2 RectTransform::WorldPosition() const {
    const RectTransform* parent = parentRect();
    if (!parent) return anchoredPosition;
    // The offset is in the parent's units, so the parent's scale applies; the object's own scale
    // only sizes its box around the pivot.
    return parent->WorldPosition() + (AnchorReference() + anchoredPosition) * parent->WorldScale();
}

Rect RectTransform::WorldRect() const {
    const glm::vec2 scale = WorldScale();
    const Rect local = rect();
    const glm::vec2 corner = WorldPosition() + local.min() * scale;
    return {corner.x, corner.y, local.width * scale.x, local.height * scale.y};
}

glm::vec2 RectTransform::InverseTransformPoint(glm::vec2 world) const {
    const glm::vec2 scale = WorldScale();
    const glm::vec2 offset = world - WorldPosition();
    return {scale.x != 0.0f ? offset.x / scale.x : 0.0f, scale.y != 0.0f ? offset.y / scale.y : 0.0f};
}

void RectTransform::SetWorldPosition(glm::vec2 world) {
    const RectTransform* parent = parentRect();
    if (!parent) {
        anchoredPosition = world;
        return;
    }
    const glm::vec2 scale = parent->WorldScale();
    const glm::vec2 local = (world - parent->WorldPosition());
    // A collapsed parent maps every point onto one: keep the axis as it is.
    if (scale.x != 0.0f) anchoredPosition.x = local.x / scale.x - AnchorReference().x;
    if (scale.y != 0.0f) anchoredPosition.y = local.y / scale.y - AnchorReference().y;
}

// The inverse of rect(): size 300 under a parent 400 wide with anchors 0 and 1 stores -100.
void RectTransform::SetSize(glm::vec2 size) { sizeDelta = size - ParentSize() * (anchorMax - anchorMin); }

}  // namespace lumi::engine
