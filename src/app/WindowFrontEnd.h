#pragma once

#include "app/CaptionOverlay.h"
#include "app/HappeningLines.h"
#include "app/LumiApp.h"
#include "app/TerminalFrontEnd.h"

#include <glm/vec2.hpp>

#include <chrono>
#include <deque>
#include <memory>
#include <string>

namespace lumi::render {
class Renderer;
class Window;
}  // namespace lumi::render

namespace lumi {

// The desktop front end: an SDL2 window titled "Lumi" showing the 1280x720 virtual screen,
// scaled and letterboxed. Stdin lines and commands stay the terminal front end's, which steps
// the app and hands each frame here to draw; closing the window quits the way /quit does. The
// latest happenings show over the picture, as the terminal prints them, where they cover no
// control.
class WindowFrontEnd {
public:
    static constexpr const char* kTitle = "Lumi";

    // Opens the window and hooks it into the terminal's frame loop; null with the reason in
    // `error` when there is no display or no GL 3.3 core context.
    static std::unique_ptr<WindowFrontEnd> Open(LumiApp& app, TerminalFrontEnd& terminal, std::string& error);
    ~WindowFrontEnd();
    WindowFrontEnd(const WindowFrontEnd&) = delete;
    WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

    render::Renderer& renderer();
    // "W H RENDERER" of the window as it opened.
    std::string Describe() const;

private:
    WindowFrontEnd(LumiApp& app, TerminalFrontEnd& terminal, std::unique_ptr<render::Window> window,
                   std::unique_ptr<render::Renderer> renderer);
    void Frame();
    // Mouse, fingers, wheel and keys into the one input path (VirtualScreen).
    void HandleEvents();

    LumiApp& app_;
    TerminalFrontEnd& terminal_;
    std::unique_ptr<render::Window> window_;
    std::unique_ptr<render::Renderer> renderer_;
    // The latest happenings, shown over the picture for a while as the terminal prints them.
    struct Caption {
        std::string line;
        std::chrono::steady_clock::time_point shown;
    };
    std::deque<Caption> captions_;
    bool captionsChanged_ = false;
    std::chrono::steady_clock::time_point captionsPlaced_;
    CaptionOverlay overlay_;
    HappeningLines lines_;
};

}  // namespace lumi
