/*
 * Scrolls by writing the content's anchoredPosition and reads the position back from the world
 * rectangles of content and viewport. A drag records its start, places the content from there on
 * each move, and leaves the glide to LateUpdate, which also measures the velocity while the drag
 * lasts. Position setters, drags and frame updates all finish in ReportIfMoved, whose stored
 * position lets LateUpdate notice moves made elsewhere.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace lumi::engine {

namespace {

// Serves both as a length in canvas units and as a difference between normalised positions.
constexpr float kEpsilon = 0.0001f;
// Below this speed (content units per second) a glide ends.
constexpr float kRestSpeed = 1.0f;

// Guards the drag handlers: one NaN or infinite pointer would otherwise end up in anchoredPosition
// and spoil later positions computed from it.
bool Finite(glm::vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

RectTransform* ScrollRect::View() const {
    if (RectTransform* view = viewport.Get()) return view;
    return gameObject()->GetComponent<RectTransform>();
}

float ScrollRect::AxisPosition(int axis) const {
    RectTransform* box = content.Get();
    RectTransform* view = View();
    if (!box || !view) return 0.0f;
    const Rect c = box->WorldRect();
    const Rect v = view->WorldRect();
    const float hidden = c.size()[axis] - v.size()[axis];
    if (hidden <= kEpsilon) return 0.0f;
    // A viewport 100 tall with its bottom at 0 over content 300 tall with its bottom at -50 hides
    // 200, so the axis reads 50 / 200 = 0.25.
    return (v.min()[axis] - c.min()[axis]) / hidden;
}

glm::vec2 ScrollRect::normalizedPosition() const { return {AxisPosition(0), AxisPosition(1)}; }

void ScrollRect::PlaceAxis(int axis, float value) {
    RectTransform* box = content.Get();
    RectTransform* view = View();
    if (!box || !view) return;
    const Rect c = box->WorldRect();
    const Rect v = view->WorldRect();
    // For content that fits, hidden is 0, so whatever the value, the content's lower edge lands on
    // the viewport's.
    const float hidden = std::max(0.0f, c.size()[axis] - v.size()[axis]);
    const float wantedMin = v.min()[axis] - value * hidden;
    const float scale = box->parentRect() ? box->parentRect()->WorldScale()[axis] : 1.0f;
    if (scale == 0.0f) return;
    // The gap is measured in canvas units while anchoredPosition is in the parent's units, hence
    // the division by the parent's scale.
    box->anchoredPosition[axis] += (wantedMin - c.min()[axis]) / scale;
}

// Returns true when it had to place the axis, which LateUpdate uses to stop the glide there.
// Unlike AxisPosition, it must tell fitting content at rest from fitting content that has moved,
// since both read as 0.
bool ScrollRect::ClampToEnds(int axis) {
    if (movementType == MovementType::Unrestricted || !content) return false;
    RectTransform* view = View();
    if (!view) return false;
    const Rect c = content->WorldRect();
    const Rect v = view->WorldRect();
    const float hidden = c.size()[axis] - v.size()[axis];
    const float value = hidden <= kEpsilon ? 0.0f : (v.min()[axis] - c.min()[axis]) / hidden;
    // Content that fits the view rests against its bottom (or left) edge.
    const bool fitsButMoved = hidden <= kEpsilon && std::abs(v.min()[axis] - c.min()[axis]) > kEpsilon;
    if (!fitsButMoved && value >= 0.0f && value <= 1.0f) return false;
    PlaceAxis(axis, std::clamp(value, 0.0f, 1.0f));
    return true;
}

void ScrollRect::SetNormalizedPosition(glm::vec2 position) {
    const glm::vec2 before = normalizedPosition();
    for (int axis = 0; axis < 2; ++axis)
        if (!std::isnan(position[axis])) PlaceAxis(axis, std::clamp(position[axis], 0.0f, 1.0f));
    ReportIfMoved(before);
}

// NaN marks the other axis as untouched; SetNormalizedPosition skips it.
void ScrollRect::SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition({value, std::nanf("")}); }

void ScrollRect::SetVerticalNormalizedPosition(float value) { SetNormalizedPosition({std::nanf(""), value}); }

void ScrollRect::OnBeginDrag(glm::vec2 pointer) {
    if (!isActiveAndEnabled() || !content || !Finite(pointer)) return;
    dragging_ = true;
    velocity = glm::vec2(0.0f);
    pointerStart_ = pointer;
    contentStart_ = content->anchoredPosition;
    previousContent_ = contentStart_;
    onBeginDrag.Invoke(pointer);
}

void ScrollRect::OnDrag(glm::vec2 pointer) {
    if (!dragging_ || !isActiveAndEnabled() || !content || !Finite(pointer)) return;
    RectTransform* parent = content->parentRect();
    const glm::vec2 scale = parent ? parent->WorldScale() : glm::vec2(1.0f);
    const glm::vec2 moved = pointer - pointerStart_;
    const glm::vec2 before = normalizedPosition();
    const bool enabledAxis[2] = {horizontal, vertical};
    for (int axis = 0; axis < 2; ++axis) {
        if (!enabledAxis[axis] || scale[axis] == 0.0f) continue;
        // Placed from the drag's start rather than by steps: a pointer that runs 50 units past an
        // end must come back those 50 before the content moves again.
        content->anchoredPosition[axis] = contentStart_[axis] + moved[axis] / scale[axis];
        ClampToEnds(axis);
    }
    ReportIfMoved(before);
    onDrag.Invoke(pointer);
}

void ScrollRect::OnEndDrag(glm::vec2 pointer) {
    if (!dragging_) return;
    // Cleared before the event, so listeners already see dragging() as false. The velocity is kept
    // for the glide.
    dragging_ = false;
    onEndDrag.Invoke(pointer);
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    velocity = glm::vec2(0.0f);
}

void ScrollRect::LateUpdate() {
    RectTransform* box = content.Get();
    if (!box) return;
    const float dt = Engine::Current().Time().unscaledDeltaTime;
    if (dt > 0.0f) {
        if (dragging_) {
            // Smoothed so one jerky frame does not decide the throw.
            const glm::vec2 frameVelocity = (box->anchoredPosition - previousContent_) / dt;
            // At dt = 0.02 the blend is 0.2, so a frame velocity of 100 lifts a velocity of 0 to
            // 20. From dt = 0.1 upwards the frame's value replaces the old one.
            velocity += (frameVelocity - velocity) * std::min(1.0f, dt * 10.0f);
        } else if (inertia && (velocity.x != 0.0f || velocity.y != 0.0f)) {
            // A rate above 1 would speed the content up for ever.
            velocity *= std::pow(std::clamp(decelerationRate, 0.0f, 1.0f), dt);
            const bool enabledAxis[2] = {horizontal, vertical};
            for (int axis = 0; axis < 2; ++axis) {
                if (!enabledAxis[axis] || std::abs(velocity[axis]) < kRestSpeed) {
                    velocity[axis] = 0.0f;
                    continue;
                }
                box->anchoredPosition[axis] += velocity[axis] * dt;
                if (ClampToEnds(axis)) velocity[axis] = 0.0f;
            }
        } else if (!inertia) {
            velocity = glm::vec2(0.0f);
        }
    }
    // Taken after the glide step, so the next frame's difference holds only movement made since.
    previousContent_ = box->anchoredPosition;
    // Content moved by others (entries added, layout) is reported too.
    ReportIfMoved(hasReported_ ? reported_ : normalizedPosition());
}

// The baseline is stored before the event is raised, so a listener that scrolls again leaves its
// own later position as the baseline. The first LateUpdate, with nothing reported yet, compares
// the position with itself and stays silent.
void ScrollRect::ReportIfMoved(glm::vec2 before) {
    const glm::vec2 now = normalizedPosition();
    hasReported_ = true;
    reported_ = now;
    if (std::abs(now.x - before.x) > kEpsilon || std::abs(now.y - before.y) > kEpsilon) onValueChanged.Invoke(now);
}

}  // namespace lumi::engine
