#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace lumi::platform {

// Replaces a file so that a crash at any moment leaves either the old content or the new one:
// write a temporary beside it, fsync, rename over, fsync the folder.
class AtomicFile {
public:
    // Throws std::system_error when any step fails; the old file is then left as it was.
    static void Write(const std::filesystem::path& file, std::string_view bytes);
};

}  // namespace lumi::platform
