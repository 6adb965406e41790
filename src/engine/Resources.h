#pragma once

#include <filesystem>
#include <initializer_list>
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
    // Until SetRoot: the source tree of a development build (empty in other builds).
    static const std::filesystem::path& Root();

    // The resources root for this run, the first of: `given` (a command-line option), the
    // LUMI_RESOURCES variable, ../share/lumi beside the running program, the source tree of a
    // development build. Throws ResourceError naming the folder when the one chosen does not
    // exist or lacks one of `required` (relative paths; one ending in '/' names a folder).
    static std::filesystem::path Locate(const std::filesystem::path& given,
                                        std::initializer_list<std::string_view> required);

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
