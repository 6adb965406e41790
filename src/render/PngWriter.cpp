/*
 * Checks the picture and the paths first, then encodes into a side file and moves it into place,
 * reporting failures as returned text.
 */
#include "render/PngWriter.h"

// File-local copies of stb's writer, so another library's copy cannot clash at link time.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <system_error>

namespace lumi::render {

namespace fs = std::filesystem;

std::string PngWriter::WriteBottomUp(const fs::path& path, int width, int height,
                                     const std::vector<std::uint8_t>& rows) {
    // The cast makes the whole product a size_t; a 2 by 3 picture needs 24 bytes, and extra bytes
    // are ignored.
    if (width <= 0 || height <= 0 || rows.size() < static_cast<std::size_t>(width) * height * 4)
        return "no picture to write";
    std::error_code error;
    // A bare file name has an empty parent path, so the current folder is checked instead.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) return "no folder " + folder.string();
    if (fs::is_directory(path, error)) return path.string() + " is a folder";
    const fs::path partial = path.string() + ".partial";
    const int stride = width * 4;
    // A negative stride from the last row writes the picture top row first.
    const auto* last = rows.data() + static_cast<std::ptrdiff_t>(height - 1) * stride;
    // With width 2 and height 3 the stride is 8, so rows are read from bytes 16, 8 and 0.
    if (!stbi_write_png(partial.c_str(), width, height, 4, last, -stride)) {
        fs::remove(partial, error);
        return "cannot write " + path.string();
    }
    fs::rename(partial, path, error);
    if (error) {
        fs::remove(partial, error);
        return "cannot write " + path.string() + ": " + error.message();
    }
    return "";
}

}  // namespace lumi::render
