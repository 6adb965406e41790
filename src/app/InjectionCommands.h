#pragma once

#include "engine/ui/Rect.h"

#include <optional>
#include <string>
#include <vector>

namespace lumi {

class TerminalFrontEnd;

namespace engine {
class GameObject;
}

// The commands that drive and read the virtual screen, the same in every front end:
//   /tap X Y                             press and release on consecutive frames
//   /swipe X1 Y1 X2 Y2 [X3 Y3 ...] [MS]  a finger along the path over MS (300) milliseconds
//   /pinch SCALE                         two fingers around the centre over 300 ms
//   /press NAME                          a tap on that visible, interactable button or toggle
//   /screen                              one "[screen] KIND NAME X Y W H "TEXT"" per visible widget
//   /locate NAME                         "[locate] NAME X Y W H", the screen box of its meshes
// Coordinates are whole pixels of the virtual screen, origin at the top left. Input goes
// through the VirtualScreen, as the window's does.
struct InjectionCommands {
    static constexpr int kDefaultMilliseconds = 300;
    // Longer gestures would hold the screen for minutes.
    static constexpr int kMaxMilliseconds = 60000;
    static constexpr float kMinPinch = 0.01f;
    static constexpr float kMaxPinch = 100.0f;

    static void Install(TerminalFrontEnd& terminal);

    // The /screen lines of the UI as it stands.
    static std::vector<std::string> ScreenLines();
    // The screen box (top-left corner, size) of every mesh drawn at or under `object` as the
    // main camera sees it, skinned ones as their bones and morphs pose them now, cut to the
    // screen; none when nothing of it is on screen.
    static std::optional<engine::Rect> Locate(const engine::GameObject& object);
};

}  // namespace lumi
