#include "engine/Input.h"

namespace lumi::engine {

void Input::SetKey(KeyCode key, bool down) {
    auto i = Index(key);
    if (down && !held_[i]) wentDown_[i] = true;
    if (!down && held_[i]) wentUp_[i] = true;
    held_[i] = down;
}

void Input::PressKey(KeyCode key) {
    SetKey(key, true);
    SetKey(key, false);
}

void Input::SetPointer(glm::vec2 position, bool down) {
    pointer_ = position;
    SetKey(KeyCode::Mouse0, down);
}

void Input::EndFrame() {
    wentDown_.fill(false);
    wentUp_.fill(false);
}

}  // namespace lumi::engine
