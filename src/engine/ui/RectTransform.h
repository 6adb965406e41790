#pragma once

#include "engine/Component.h"
#include "engine/ui/Rect.h"

#include <glm/vec2.hpp>

#include <string>

namespace lumi::engine {

class GameObject;

// The UI placement of an object, y up. The pivot sits at anchoredPosition from its anchor
// reference point inside the parent's rectangle; anchors that differ stretch the size with the
// parent. Only the Transform's scale applies to UI; its position and rotation are ignored, so
// UI movement is done through anchoredPosition (or SetWorldPosition).
class RectTransform : public Component {
public:
    // A new object with a RectTransform, placed under `parent` (or at the root).
    static RectTransform* Create(std::string name, RectTransform* parent = nullptr);

    glm::vec2 anchoredPosition{0.0f};
    glm::vec2 sizeDelta{100.0f, 100.0f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};

    // The rectangle in own units relative to the pivot (x, y is the bottom-left corner).
    Rect rect() const;
    // The RectTransform of the direct parent object, if it has one.
    RectTransform* parentRect() const;

    // Scale from this object's Transform and every UI parent above it.
    glm::vec2 WorldScale() const;
    // The pivot in the root's space (canvas units).
    glm::vec2 WorldPosition() const;
    Rect WorldRect() const;
    // A point of the root's space in this rectangle's own units, relative to the pivot (the
    // space of rect()); a collapsed axis maps to 0.
    glm::vec2 InverseTransformPoint(glm::vec2 world) const;
    // Moves the pivot to a point in the root's space.
    void SetWorldPosition(glm::vec2 world);
    // Sets the size the rectangle has now, whatever the anchors stretch.
    void SetSize(glm::vec2 size);

private:
    glm::vec2 ParentSize() const;
    // The parent-space point anchoredPosition is measured from.
    glm::vec2 AnchorReference() const;
};

}  // namespace lumi::engine
