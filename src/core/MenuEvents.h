#pragma once

#include <string>

namespace lumi {

// What the menus tell the user, raised on the engine's event bus as it happens.

// A top-level panel (chat, settings, shop, puzzle, ...) opened over the house or closed.
struct PanelOpened {
    std::string name;
};
struct PanelClosed {
    std::string name;
};
// Something the menus tell the user; the text follows the "[notice] " tag.
struct MenuNotice {
    std::string text;
};
// The footer's home button: the house camera goes back to its home view.
struct CameraHomeRequested {};
// A control was pressed that plays the button click (the sound player follows its switch).
struct ButtonSoundRequested {};

}  // namespace lumi
