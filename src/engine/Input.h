#pragma once

#include "engine/KeyCode.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec2.hpp>

namespace lumi::engine {

// Keys, pointer, touches, wheel and typed text as the front end (or a test) reports them.
// Positions are on the virtual screen, in pixels with the origin at the top left. Everything
// "of this frame" (went down, went up, the pinch, the wheel, the typed text, a touch's
// phase) holds for the one frame that follows the report.
class Input {
public:
    enum class TouchPhase { Began, Moved, Stationary, Ended };
    struct Touch {
        std::int64_t fingerId = 0;
        glm::vec2 position{0.0f};
        TouchPhase phase = TouchPhase::Began;
    };

    // Fed by the front end between frames.
    void SetKey(KeyCode key, bool down);
    void PressKey(KeyCode key);  // down and up before the next frame: a tap
    void SetPointer(glm::vec2 position, bool down);
    // A finger put down, moved or lifted; a lifted finger is gone after the next frame.
    void SetTouch(std::int64_t fingerId, glm::vec2 position, TouchPhase phase);
    // One step of a two-finger pinch (or the wheel): the ratio of the fingers' distance now to
    // before. The steps of one frame multiply.
    void AddPinch(float ratio);
    // Wheel notches, positive away from the user.
    void AddScroll(float notches);
    void AddText(std::string_view utf8) { inputString_ += utf8; }

    bool GetKey(KeyCode key) const { return held_[Index(key)]; }
    bool GetKeyDown(KeyCode key) const { return wentDown_[Index(key)]; }
    bool GetKeyUp(KeyCode key) const { return wentUp_[Index(key)]; }
    glm::vec2 pointerPosition() const { return pointer_; }
    // "Horizontal": right arrow minus left arrow; "Vertical": up minus down; else 0.
    float GetAxis(std::string_view axis) const;

    int touchCount() const { return static_cast<int>(touches_.size()); }
    // The touches in the order their fingers went down; `index` below touchCount().
    const Touch& GetTouch(int index) const { return touches_.at(static_cast<std::size_t>(index)); }
    // 1 when no pinch happened this frame.
    float pinchScale() const { return pinch_; }
    float mouseScrollDelta() const { return scroll_; }
    const std::string& inputString() const { return inputString_; }

    // Called by the engine after each frame.
    void EndFrame();

private:
    static std::size_t Index(KeyCode key) { return static_cast<std::size_t>(key); }
    static constexpr std::size_t kKeys = static_cast<std::size_t>(KeyCode::Count);
    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> wentDown_{};
    std::array<bool, kKeys> wentUp_{};
    glm::vec2 pointer_{0.0f};
    std::vector<Touch> touches_;
    float pinch_ = 1.0f;
    float scroll_ = 0.0f;
    std::string inputString_;
};

}  // namespace lumi::engine
