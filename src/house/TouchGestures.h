#pragma once

#include "engine/Input.h"

#include <glm/vec2.hpp>

#include <functional>

namespace lumi {

// Tap, drag, pinch and swipe recognition over the engine's touches (the window's mouse and
// the injected gestures arrive as touches alike). Fed one frame at a time; each recognizer
// reports through its callback. Points are virtual-screen pixels, y down.
class TouchGestures {
public:
    enum class State { Began, Executing, Ended };

    // A press and its release: `moved` is set when the finger left the press point at all.
    std::function<void(glm::vec2 point)> onPress;
    std::function<void(glm::vec2 point, bool moved)> onRelease;
    // One finger moving: the delta of this frame (pixels).
    std::function<void(State state, glm::vec2 delta)> onDrag;
    // Two fingers: the ratio of their distance now to the previous frame's.
    std::function<void(State state, float multiplier)> onPinch;
    // A quick stroke, reported at its release: the whole movement.
    std::function<void(glm::vec2 delta)> onSwipe;

    static constexpr float kSwipeMinPixels = 60.0f;
    static constexpr float kSwipeMaxSeconds = 0.6f;

    void Frame(const engine::Input& input, float now);

private:
    bool down_ = false;
    bool moved_ = false;
    bool dragging_ = false;
    bool pinching_ = false;
    bool multiTouch_ = false;  // a second finger came: the press is no tap
    glm::vec2 pressPoint_{0.0f}, lastPoint_{0.0f};
    float pressTime_ = 0.0f;
};

}  // namespace lumi
