/*
 * Adds the picture and quality commands through two separate overloads, as one needs only a source
 * of renderers and the other the app. Screenshot reports by string, where empty means success, and
 * its handler turns that into a notice or a result line. /quality reads the level directly but
 * changes it only by raising an event.
 */
#include "app/RenderCommands.h"

#include "app/TerminalFrontEnd.h"

#include "app/LumiApp.h"
#include "core/GraphicsQuality.h"
#include "core/QualityChosen.h"
#include "render/Renderer.h"

namespace lumi {

namespace {}  // namespace

std::string RenderCommands::Screenshot(const RendererSource& source, const std::filesystem::path& path) {
    // Tested before the source is called, since that call may create an offscreen context.
    if (path.empty()) return "no path given";
    std::string error;
    render::Renderer* renderer = source(error);
    if (!renderer) return "no GL context: " + error;
    // Drawn first so that the picture shows the present state and not an earlier frame.
    renderer->DrawFrame();
    return renderer->Screenshot(path);
}

void RenderCommands::Install(TerminalFrontEnd& terminal, RendererSource source) {
    terminal.AddCommand("/screenshot", [&terminal, source](const std::string& arguments) {
        // The rest of the line is the path, spaces and all.
        const std::string path = TerminalFrontEnd::Trim(arguments);
        const std::string error = Screenshot(source, path);
        if (!error.empty()) {
            terminal.Print("[notice] screenshot failed: " + error);
            return;
        }
        terminal.Print("[screenshot] " + path + " " + std::to_string(render::Renderer::kWidth) + " " +
                       std::to_string(render::Renderer::kHeight));
    });
}

void RenderCommands::Install(TerminalFrontEnd& terminal, LumiApp& app) {
    terminal.AddCommand("/quality", [&terminal, &app](const std::string& arguments) {
        const std::string choice = TerminalFrontEnd::Trim(arguments);
        GraphicsQuality* quality = app.Quality();
        // Without a quality service an empty choice falls through to the usage line.
        if (choice.empty() && quality) {
            terminal.Print("[notice] quality " + std::to_string(quality->level()) +
                           (quality->automatic() ? " (automatic)" : " (chosen)"));
            return;
        }
        // Only these four words pass, which is what lets the first character be turned into a
        // level below: "2" gives 2, while "auto" sends an empty optional.
        if (choice != "auto" && choice != "0" && choice != "1" && choice != "2") {
            terminal.Print("[notice] usage: /quality 0|1|2|auto");
            return;
        }
        // The same request the settings panel raises; the quality service stores and applies it.
        app.Engine().Events().Raise(
            QualityChosen{choice == "auto" ? std::optional<int>() : std::optional<int>(choice[0] - '0')});
    });
}

}  // namespace lumi
