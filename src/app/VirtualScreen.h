#pragma once

#include "engine/KeyCode.h"
#include "engine/ui/Rect.h"

#include <glm/vec2.hpp>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace lumi {

// The one input path: the window's mouse, touch fingers, wheel and keys, and the injection
// commands, all land here and reach the engine's Input and the UI's event system alike.
// Points are on the 1280x720 virtual screen in pixels, origin at the top left, y down. The UI
// canvases are laid out at that size with their centre at the origin, y up; ToCanvas and
// ToScreen convert between the two.
//
// For the window front end, one call per SDL event (after VirtualScreen::FromWindow maps the
// window's pixel to the letterboxed virtual screen; skip a point it returns none for):
//   SDL_MOUSEBUTTONDOWN / UP (left button)  MouseButton(point, down)
//     (drop events whose `which` is SDL_TOUCH_MOUSEID: the fingers already came through)
//   SDL_MOUSEMOTION                          MouseMove(point)
//   SDL_FINGERDOWN / MOTION / UP             FingerDown / FingerMove / FingerUp(fingerId, point),
//     the point being (tfinger.x * window width, tfinger.y * window height) through FromWindow
//   SDL_MOUSEWHEEL                           Wheel(wheel.y), notches, positive away from the user
//   SDL_TEXTINPUT                            Text(text.text), UTF-8
//   SDL_KEYDOWN / UP                         Key(code, down) for Return, Escape, Backspace, Tab,
//     Space and the arrows
// One per run: VirtualScreen::Current().
class VirtualScreen {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;
    // The finger id the mouse's left button reports as.
    static constexpr std::int64_t kMouseFinger = -1;
    // One wheel notch zooms like a pinch by this ratio (its inverse towards the user).
    static constexpr float kWheelPinchStep = 1.05f;

    static VirtualScreen& Current();

    static bool Contains(glm::vec2 point);
    static glm::vec2 ToCanvas(glm::vec2 screen);
    // A canvas rectangle as (x, y) = top-left corner on the screen, width and height.
    static engine::Rect ToScreen(const engine::Rect& canvas);
    // A window pixel on the virtual screen drawn scaled and letterboxed into a window of that
    // size; none over the bars or for an empty window.
    static std::optional<glm::vec2> FromWindow(glm::vec2 windowPixel, glm::ivec2 windowSize);

    void MouseButton(glm::vec2 point, bool down);
    void MouseMove(glm::vec2 point);
    void FingerDown(std::int64_t fingerId, glm::vec2 point);
    void FingerMove(std::int64_t fingerId, glm::vec2 point);
    void FingerUp(std::int64_t fingerId, glm::vec2 point);
    void Wheel(float notches);
    void Text(std::string_view utf8);
    void Key(engine::KeyCode key, bool down);

    int fingersDown() const { return static_cast<int>(fingers_.size()); }

private:
    struct Finger {
        std::int64_t id;
        glm::vec2 point;
    };
    Finger* FindFinger(std::int64_t id);
    // The distance of the first two fingers.
    float PinchDistance() const;
    void CloseTopPanel();

    std::vector<Finger> fingers_;  // in the order they went down; the first is the pointer
    float pinchDistance_ = 0.0f;
};

}  // namespace lumi
