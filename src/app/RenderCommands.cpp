#include "app/RenderCommands.h"

#include "render/Renderer.h"

namespace lumi {

namespace {
std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}
}  // namespace

std::string RenderCommands::Screenshot(const RendererSource& source, const std::filesystem::path& path) {
    if (path.empty()) return "no path given";
    std::string error;
    render::Renderer* renderer = source(error);
    if (!renderer) return "no GL context: " + error;
    renderer->DrawFrame();
    return renderer->Screenshot(path);
}

void RenderCommands::Install(TerminalFrontEnd& terminal, RendererSource source) {
    terminal.AddCommand("/screenshot", [&terminal, source](const std::string& arguments) {
        // The rest of the line is the path, spaces and all.
        const std::string path = Trim(arguments);
        const std::string error = Screenshot(source, path);
        if (!error.empty()) {
            terminal.Print("[notice] screenshot failed: " + error);
            return;
        }
        terminal.Print("[screenshot] " + path + " " + std::to_string(render::Renderer::kWidth) + " " +
                       std::to_string(render::Renderer::kHeight));
    });
}

}  // namespace lumi
