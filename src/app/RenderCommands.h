#pragma once

#include "app/TerminalFrontEnd.h"

#include <filesystem>
#include <functional>
#include <string>

namespace lumi::render {
class Renderer;
}

namespace lumi {

class LumiApp;

// `/screenshot PATH`: the current frame as a 1280x720 PNG, in either front end. `/quality
// 0|1|2|auto`: the graphics quality, chosen and stored as the settings panel would.
class RenderCommands {
public:
    // Where frames come from: the window's renderer, or an offscreen one made on first use;
    // null with the reason in `error` when no GL context can be had.
    using RendererSource = std::function<render::Renderer*(std::string& error)>;

    static void Install(TerminalFrontEnd& terminal, RendererSource source);
    static void Install(TerminalFrontEnd& terminal, LumiApp& app);
    // Draws the engine's current state and writes it; the reason on failure, else empty.
    static std::string Screenshot(const RendererSource& source, const std::filesystem::path& path);
};

}  // namespace lumi
