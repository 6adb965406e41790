#pragma once

#include <filesystem>
#include <string>

namespace lumi::server {

// The push admin interface's bearer token, kept in a file of its own.
class AdminToken {
public:
    // The file's first line without surrounding blanks; throws std::runtime_error naming the
    // file when it cannot be read or holds no token.
    static std::string Read(const std::filesystem::path& file);
    // Writes a new random token, readable by the owner only, unless the file exists. True when
    // it wrote one. Throws std::runtime_error when it cannot.
    static bool CreateIfMissing(const std::filesystem::path& file);
};

}  // namespace lumi::server
