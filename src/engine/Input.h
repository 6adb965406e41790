#pragma once

#include "engine/KeyCode.h"

#include <array>
#include <glm/vec2.hpp>

namespace lumi::engine {

// Keys and pointer as the front end (or a test) reports them; "went down" and "went up"
// hold for the one frame that follows the report.
class Input {
public:
    // Fed by the front end between frames.
    void SetKey(KeyCode key, bool down);
    void PressKey(KeyCode key);  // down and up before the next frame: a tap
    void SetPointer(glm::vec2 position, bool down);

    bool GetKey(KeyCode key) const { return held_[Index(key)]; }
    bool GetKeyDown(KeyCode key) const { return wentDown_[Index(key)]; }
    bool GetKeyUp(KeyCode key) const { return wentUp_[Index(key)]; }
    glm::vec2 pointerPosition() const { return pointer_; }

    // Called by the engine after each frame.
    void EndFrame();

private:
    static std::size_t Index(KeyCode key) { return static_cast<std::size_t>(key); }
    static constexpr std::size_t kKeys = static_cast<std::size_t>(KeyCode::Count);
    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> wentDown_{};
    std::array<bool, kKeys> wentUp_{};
    glm::vec2 pointer_{0.0f};
};

}  // namespace lumi::engine
