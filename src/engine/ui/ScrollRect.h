#pragma once

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Ref.h"
#include "engine/ui/RectTransform.h"

#include <glm/vec2.hpp>

namespace lumi::engine {

// A scroll view: moves `content` behind `viewport` (its own rectangle when unset).
// Normalised position per axis: 0 = content's bottom (or left) edge at the viewport's, 1 =
// its top (or right) edge at the viewport's; (0,0) is bottom-left. Content no larger than the
// viewport reads as 0. Drags are fed by the front end; after a drag the content glides with
// `velocity`, slowing by decelerationRate per second, and stops at the ends unless
// Unrestricted (Elastic stops like Clamped: the overshoot is not modelled).
class ScrollRect : public Component {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;
    // Content units per second along each axis.
    glm::vec2 velocity{0.0f};

    // Raised with normalizedPosition whenever the content moves.
    Event<glm::vec2> onValueChanged;
    // Pointer positions in canvas units, for behaviours that follow drags.
    Event<glm::vec2> onBeginDrag;
    Event<glm::vec2> onDrag;
    Event<glm::vec2> onEndDrag;

    glm::vec2 normalizedPosition() const;
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    // Clamped to 0..1; a value that is not a number leaves that axis alone.
    void SetNormalizedPosition(glm::vec2 position);
    void SetHorizontalNormalizedPosition(float value);
    void SetVerticalNormalizedPosition(float value);

    void OnBeginDrag(glm::vec2 pointer);
    void OnDrag(glm::vec2 pointer);
    void OnEndDrag(glm::vec2 pointer);
    bool dragging() const { return dragging_; }
    void StopMovement() { velocity = glm::vec2(0.0f); }

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    RectTransform* View() const;
    // Raw position along an axis; may leave 0..1 while Unrestricted.
    float AxisPosition(int axis) const;
    // Moves the content so the axis reads `value`, unclamped.
    void PlaceAxis(int axis, float value);
    // Keeps the content within its ends unless Unrestricted; true if it had to.
    bool ClampToEnds(int axis);
    // Raises onValueChanged when the position differs from `before`.
    void ReportIfMoved(glm::vec2 before);

    bool dragging_ = false;
    glm::vec2 pointerStart_{0.0f};
    glm::vec2 contentStart_{0.0f};
    glm::vec2 previousContent_{0.0f};
    glm::vec2 reported_{0.0f};
    bool hasReported_ = false;
};

}  // namespace lumi::engine
