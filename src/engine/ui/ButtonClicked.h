#pragma once

namespace lumi::engine {

class Button;

// Raised on the engine's events by every accepted button click, before the button's own
// action runs (the click sound listens to it).
struct ButtonClicked {
    Button* button = nullptr;
};

}  // namespace lumi::engine
