/*
 * Tries fixed places before walking folders: the LUMI_FONT path, the usual file, then FindIn over
 * the system folders and the one under HOME. A LUMI_FONT naming a file that does not exist is
 * passed over silently.
 */
#include "render/FontFinder.h"

#include <cstdlib>
#include <system_error>

namespace lumi::render {

namespace fs = std::filesystem;

fs::path FontFinder::Find() {
    if (const char* chosen = std::getenv("LUMI_FONT"); chosen && *chosen && fs::is_regular_file(chosen)) return chosen;
    const fs::path usual = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::error_code error;
    if (fs::is_regular_file(usual, error)) return usual;
    std::vector<fs::path> folders = {"/usr/share/fonts", "/usr/local/share/fonts"};
    if (const char* home = std::getenv("HOME"); home && *home) folders.push_back(fs::path(home) / ".local/share/fonts");
    return FindIn(folders);
}

fs::path FontFinder::FindIn(const std::vector<fs::path>& folders) {
    // Best first: DejaVu Sans itself, then another DejaVu face, then any TrueType font.
    fs::path dejavu, anyTrueType;
    for (const fs::path& folder : folders) {
        std::error_code error;
        if (!fs::is_directory(folder, error)) continue;
        for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
             it != end; it.increment(error)) {
            if (error) break;
            if (!it->is_regular_file(error)) continue;
            const fs::path& path = it->path();
            const std::string name = path.filename().string();
            // The exact name ends the search at once, while fallbacks are only remembered, so a
            // DejaVuSans.ttf in a later folder still beats a DejaVuSans-Bold.ttf in an earlier
            // one.
            if (name == "DejaVuSans.ttf") return path;
            if (path.extension() != ".ttf") continue;
            if (dejavu.empty() && name.starts_with("DejaVuSans")) dejavu = path;
            if (anyTrueType.empty()) anyTrueType = path;
        }
    }
    // Empty when neither was found, which GlyphAtlas turns into an exception.
    return !dejavu.empty() ? dejavu : anyTrueType;
}

}  // namespace lumi::render
