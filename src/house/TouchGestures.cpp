/*
 * Turns each frame's touches into callbacks: the pinch is handled first, then the first finger's
 * press, drag, swipe and release in that order. Frame must be called every frame, since deltas and
 * phases build on the last call.
 */
#include "house/TouchGestures.h"

#include <glm/geometric.hpp>

namespace lumi {

void TouchGestures::Frame(const engine::Input& input, float now) {
    using Phase = engine::Input::TouchPhase;
    const int count = input.touchCount();

    // Pinch: the pointer's distance ratio, or the wheel.
    const float pinch = input.pinchScale();
    if (pinch != 1.0f) {
        if (!pinching_ && onPinch) onPinch(State::Began, 1.0f);
        pinching_ = true;
        if (onPinch) onPinch(State::Executing, pinch);
    } else if (pinching_ && count < 2) {
        // A ratio of 1 with two fingers still down is only a pause.
        pinching_ = false;
        if (onPinch) onPinch(State::Ended, 1.0f);
    }
    if (count >= 2) multiTouch_ = true;

    if (count == 0) {
        // Touches that vanish without an Ended phase drop the press without a release.
        down_ = false;
        return;
    }
    const engine::Input::Touch& first = input.GetTouch(0);
    // A press and its release may fall in one frame.
    if (!down_ && (first.phase == Phase::Began || first.phase == Phase::Ended)) {
        down_ = true;
        moved_ = dragging_ = false;
        multiTouch_ = count >= 2;
        pressPoint_ = lastPoint_ = first.position;
        pressTime_ = now;
        if (onPress) onPress(first.position);
    }
    if (!down_) return;
    const glm::vec2 delta = first.position - lastPoint_;
    lastPoint_ = first.position;
    // Stays set even if the finger comes back to the press point.
    if (first.position != pressPoint_) moved_ = true;
    if (count == 1 && !multiTouch_ && delta != glm::vec2(0.0f)) {
        if (!dragging_ && onDrag) onDrag(State::Began, glm::vec2(0.0f));
        dragging_ = true;
        if (onDrag) onDrag(State::Executing, delta);
    }
    if (first.phase != Phase::Ended) return;
    down_ = false;
    if (dragging_ && onDrag) onDrag(State::Ended, glm::vec2(0.0f));
    const glm::vec2 stroke = first.position - pressPoint_;
    // 80 pixels in 0.4 s is a swipe, in 0.7 s it is not.
    if (!multiTouch_ && glm::length(stroke) >= kSwipeMinPixels && now - pressTime_ <= kSwipeMaxSeconds && onSwipe)
        onSwipe(stroke);
    if (onRelease) onRelease(first.position, moved_ || multiTouch_);
    dragging_ = false;
}

}  // namespace lumi
