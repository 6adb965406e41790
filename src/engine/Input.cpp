/*
 * Turns raw reports of keys, pointer, touches, pinch and wheel into state that is read during a
 * frame. Held keys, the pointer position and live touches persist, while edges, pinch, scroll and
 * text pile up until EndFrame resets them. Reports must therefore arrive after one EndFrame and
 * before the frame that reads them.
 */
#include "engine/Input.h"

#include <algorithm>
#include <cmath>

namespace lumi::engine {

// Edges come from comparing with held_, so a repeated down report for a held key sets no second
// wentDown_.
void Input::SetKey(KeyCode key, bool down) {
    auto i = Index(key);
    if (down && !held_[i]) wentDown_[i] = true;
    if (!down && held_[i]) wentUp_[i] = true;
    held_[i] = down;
}

// From an unheld key this sets both edges yet leaves held_ false, so GetKeyDown and GetKeyUp are
// true while GetKey is false.
void Input::PressKey(KeyCode key) {
    SetKey(key, true);
    SetKey(key, false);
}

void Input::SetPointer(glm::vec2 position, bool down) {
    pointer_ = position;
    SetKey(KeyCode::Mouse0, down);
}

void Input::SetTouch(std::int64_t fingerId, glm::vec2 position, TouchPhase phase) {
    auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == fingerId; });
    if (it == touches_.end()) {
        if (phase == TouchPhase::Ended) return;  // a lift without a press: nothing to end
        touches_.push_back({fingerId, position, TouchPhase::Began});
        return;
    }
    it->position = position;
    // A finger that went down this frame still reads as having begun, unless it already left.
    if (phase == TouchPhase::Ended || it->phase != TouchPhase::Began) it->phase = phase;
}

void Input::AddPinch(float ratio) {
    // The steps multiply: 1.2 then 0.5 gives 0.6. A zero or NaN step would spoil the product for
    // the rest of the frame, so it is skipped.
    if (std::isfinite(ratio) && ratio > 0.0f) pinch_ *= ratio;
}

void Input::AddScroll(float notches) {
    if (std::isfinite(notches)) scroll_ += notches;
}

float Input::GetAxis(std::string_view axis) const {
    auto pair = [this](KeyCode plus, KeyCode minus) {
        // Opposite keys held together cancel to 0.
        return (GetKey(plus) ? 1.0f : 0.0f) - (GetKey(minus) ? 1.0f : 0.0f);
    };
    if (axis == "Horizontal") return pair(KeyCode::RightArrow, KeyCode::LeftArrow);
    if (axis == "Vertical") return pair(KeyCode::UpArrow, KeyCode::DownArrow);
    return 0.0f;
}

void Input::EndFrame() {
    wentDown_.fill(false);
    wentUp_.fill(false);
    // Ended touches go before the loop below, which would otherwise turn them into Stationary ones
    // that never leave.
    std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& touch : touches_) touch.phase = TouchPhase::Stationary;
    pinch_ = 1.0f;
    scroll_ = 0.0f;
    inputString_.clear();
}

}  // namespace lumi::engine
