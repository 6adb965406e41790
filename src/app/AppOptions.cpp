/*
 * Picks the default data folder from the environment; a variable set to an empty string counts as
 * unset, and with neither variable the folder sits under the current directory.
 */
#include "app/AppOptions.h"

#include <cstdlib>

namespace lumi {

std::filesystem::path AppOptions::DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "lumi";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "lumi";
    return std::filesystem::current_path() / "lumi-data";
}

}  // namespace lumi
