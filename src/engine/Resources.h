#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lumi::engine {

class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Content loaded by path under the resources folder. Names coming from outside (a server
// reply, a save file) are checked to stay inside their folder.
class Resources {
public:
    static void SetRoot(std::filesystem::path root);
    static const std::filesystem::path& Root();

    // The file for `name` inside `folder` (both relative to the root), with an optional
    // extension appended. Throws ResourceError when the name would leave the folder.
    static std::filesystem::path PathInFolder(std::string_view folder, std::string_view name,
                                              std::string_view extension = {});
    // True when `name` is a plain relative name (no "..", no absolute path, no NUL or backslash).
    static bool IsSafeName(std::string_view name);

    // Whole file as text; throws ResourceError naming the path when it cannot be read.
    static std::string LoadText(std::string_view relativePath);
    static bool Exists(std::string_view relativePath);
};

}  // namespace lumi::engine
