#pragma once

#include <filesystem>
#include <vector>

namespace lumi::render {

// Finds DejaVu Sans at run time: LUMI_FONT when set, the usual Debian place, then a search of
// the system's font folders (any DejaVuSans.ttf, else any DejaVu or other TrueType face).
class FontFinder {
public:
    // Empty when no font file exists at all.
    static std::filesystem::path Find();
    // The same search over given folders (for tests and unusual systems).
    static std::filesystem::path FindIn(const std::vector<std::filesystem::path>& folders);
};

}  // namespace lumi::render
