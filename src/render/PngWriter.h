#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumi::render {

// Writes RGBA8 pixels as a PNG (stb_image_write), top row first in the file.
class PngWriter {
public:
    // `rows` as GL reads them, bottom row first. Writes beside the target and renames, so a
    // failed write leaves an existing file whole. Returns the reason on failure, else empty.
    static std::string WriteBottomUp(const std::filesystem::path& path, int width, int height,
                                     const std::vector<std::uint8_t>& rows);
};

}  // namespace lumi::render
