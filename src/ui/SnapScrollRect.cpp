/*
 * Turns drags, next and previous calls and direct page choices into page changes. They all pass
 * through Turned, which clamps the page, sets the target, updates the indicators and the title and
 * reports the change. Positions run from 0 to 1, with the pages evenly spaced in `points`. When a
 * drag ends, the time it was held decides how the page is chosen; Update then moves the view and
 * the page scales over the following frames. The flags `lerp` and `scaling_` tell which of these
 * two motions is still running.
 */
#include "ui/SnapScrollRect.h"

#include "core/MenuEvents.h"
#include "core/Timer.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "ui/DialogEvents.h"

#include <algorithm>
#include <cmath>

namespace lumi {

void SnapScrollRect::Start() {
    CountPages();
    if (auto* view = scroll.Get()) {
        beginDrag_ = view->onBeginDrag.Connect([this](glm::vec2) { OnBeginDrag(); });
        endDrag_ = view->onEndDrag.Connect([this](glm::vec2) { OnEndDrag(); });
    }
}

void SnapScrollRect::CountPages() {
    const auto* view = scroll.Get();
    const auto* content = view ? view->content.Get() : nullptr;
    // Missing or empty content still counts as one page, so `points` is never empty and the clamp
    // below has a valid range.
    screens = std::max(1, content ? static_cast<int>(content->transform().children().size()) : 1);
    // One page sits at 0 and has no step: nothing to divide by.
    stepSize = screens > 1 ? 1.0f / static_cast<float>(screens - 1) : 0.0f;
    points.assign(static_cast<std::size_t>(screens), 0.0f);
    // Five pages have a step of 0.25 and sit at 0, 0.25, 0.5, 0.75 and 1.
    for (int i = 0; i < screens; ++i) points[static_cast<std::size_t>(i)] = static_cast<float>(i) * stepSize;
    // After a recount with fewer pages the old index could lie past the end.
    index = std::clamp(index, 0, screens - 1);
    counted_ = true;
}

int SnapScrollRect::Axis() const {
    const auto* view = scroll.Get();
    if (!view) return -1;
    // Horizontal wins when the view scrolls on both axes.
    if (view->horizontal) return 0;
    if (view->vertical) return 1;
    return -1;
}

float SnapScrollRect::Position() const {
    const int axis = Axis();
    // Axis() gives -1 when there is no view, so `scroll` is used only when it is there;
    // SetPosition and Update rely on the same test.
    return axis < 0 ? 0.0f : scroll->normalizedPosition()[axis];
}

void SnapScrollRect::SetPosition(float position) {
    const int axis = Axis();
    if (axis == 0) scroll->SetHorizontalNormalizedPosition(position);
    else if (axis == 1) scroll->SetVerticalNormalizedPosition(position);
}

void SnapScrollRect::Update() {
    const float dt = engine::Engine::Current().Time().deltaTime;
    if (lerp && Axis() >= 0) {
        // A finger on the view takes over: the glide ends instead of pulling against it.
        if (scroll->dragging()) {
            lerp = false;
        } else {
            // The share of the remaining distance covered in this frame: elasticity 0.1, speed 10
            // and a frame of 0.016 s give 0.016. The cap at 1 keeps a long frame from overshooting
            // the target.
            const float factor = std::min(1.0f, scroll->elasticity * static_cast<float>(speed) * dt);
            const float position = Position();
            float next = position + (target - position) * factor;
            // Each step covers only part of what is left, so the last 0.001 is closed in one jump
            // to end the glide.
            if (std::abs(next - target) < 0.001f) {
                next = target;
                lerp = false;
            }
            SetPosition(next);
        }
    }
    if (!scaling_) return;
    scaleTime_ += dt;
    // A time of 0 counts as finished at once, which also avoids dividing by it.
    const float t = scaleItem.time > 0.0f ? std::min(1.0f, scaleTime_ / scaleItem.time) : 1.0f;
    const auto* content = scroll ? scroll->content.Get() : nullptr;
    if (!content) return;
    const auto pages = content->transform().children();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const float goal = static_cast<int>(i) == index ? scaleItem.scaleTo : scaleItem.scaleNormal;
        const float now = pages[i]->localScale.x;
        // The step starts from the present scale, not from the one at the turn, so the page
        // changes faster than a straight line would; at t = 1 it reaches the goal.
        const float scale = now + (goal - now) * t;
        pages[i]->localScale = glm::vec3(scale, scale, 1.0f);
    }
    if (t >= 1.0f) scaling_ = false;
}

int SnapScrollRect::NearestPage(float position) const {
    int nearest = 0;
    for (int i = 1; i < screens; ++i)
        if (std::abs(points[static_cast<std::size_t>(i)] - position) <
            std::abs(points[static_cast<std::size_t>(nearest)] - position))
            nearest = i;
    return nearest;
}

int SnapScrollRect::FlickPage(float position) const {
    // An overshoot past the last page finds no page beyond it and settles on that last page; the
    // first page works the same way.
    const int fallback = direction > 0 ? screens - 1 : 0;
    const float near = 0.2f * stepSize;
    for (int page = index; page >= 0 && page < screens; page += direction) {
        const float point = points[static_cast<std::size_t>(page)];
        const bool beyond = direction > 0 ? point > position : point < position;
        // Five pages, index 1, direction 1: position 0.27 is within 0.05 of page 1 at 0.25 and
        // stays there, while 0.35 has left it and page 2 at 0.5 lies beyond, so page 2 is taken.
        if (std::abs(page - index) <= 1 && (std::abs(point - position) <= near || beyond)) return page;
    }
    return fallback;
}

void SnapScrollRect::OnBeginDrag() {
    lerp = false;
    beginDragTimer = static_cast<float>(engine::Engine::Current().Time().time);
}

void SnapScrollRect::OnEndDrag() {
    const int axis = Axis();
    if (axis < 0) return;  // a view that scrolls on neither axis keeps its page
    const float held = static_cast<float>(engine::Engine::Current().Time().time) - beginDragTimer;
    if (held > kFlickSeconds) {
        MoveToPage(NearestPage(Position()));
        return;
    }
    // A flick moves along the view's own axis, whichever that is.
    direction = scroll->velocity[axis] > 0.0f ? -1 : 1;
    // The position is read when the timer fires, not now, so the movement after the release still
    // counts towards the choice.
    Timer::Schedule(this, kFlickDelay, [this] { MoveToPage(FlickPage(Position())); });
}

void SnapScrollRect::MoveToPage(int page) { Turned(page, true); }

void SnapScrollRect::SetPage(int page) { Turned(page, false); }

void SnapScrollRect::NextPage() {
    engine::Engine::Current().Events().Raise(ButtonSoundRequested{});
    MoveToPage(index + 1);
}

void SnapScrollRect::PreviousPage() {
    engine::Engine::Current().Events().Raise(ButtonSoundRequested{});
    MoveToPage(index - 1);
}

void SnapScrollRect::Turned(int page, bool glide) {
    if (!counted_) CountPages();  // turned before its first frame
    // Thanks to the clamp, NextPage on the last page stays there; the page is reported all the
    // same, as it is not compared with the old one.
    index = std::clamp(page, 0, screens - 1);
    target = points[static_cast<std::size_t>(index)];
    // Speed left over from the drag would otherwise carry the view away from the target.
    if (auto* view = scroll.Get()) view->StopMovement();
    if (glide) {
        lerp = true;
    } else {
        lerp = false;
        if (Axis() >= 0) SetPosition(target);
    }
    for (std::size_t i = 0; i < indicators.size(); ++i)
        if (auto* indicator = indicators[i].Get()) indicator->SetActive(static_cast<int>(i) == index);
    // Pages count from 0 inside and from 1 in the title.
    if (auto* title = tabName.Get()) title->text = tabNamePrefix + std::to_string(index + 1);
    onPageChanged.Invoke(index);
    engine::Engine::Current().Events().Raise(PageChanged{viewName, index});
    if (!scaleItem.enabled) return;
    scaleTime_ = 0.0f;
    scaling_ = true;
    if (!glide) {
        scaleTime_ = scaleItem.time;  // set at once: the next frame lands on the goal
    }
}

}  // namespace lumi
