/*
 * Finds the folder that holds the program's content and turns relative names into paths or file
 * contents under it. Locate only picks and checks a folder; nothing changes until its result is
 * handed to SetRoot, which replaces the one root shared by the whole process. PathInFolder,
 * LoadText and Exists each put their name through IsSafeName and then join it to that root, so
 * SetRoot has to come before the first lookup unless the build has a development root.
 */
#include "engine/Resources.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace lumi::engine {

namespace {
std::filesystem::path DevelopmentRoot() {
#ifdef LUMI_DEV_RESOURCES
    return LUMI_DEV_RESOURCES;
#else
    return {};
#endif
}

// A static inside the function is set up at the first call, so the root is ready even for code
// that runs during static initialisation.
std::filesystem::path& RootPath() {
    static std::filesystem::path root = DevelopmentRoot();
    return root;
}

// ../share/lumi beside the running program, when the program can be found.
std::filesystem::path InstalledRoot() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    // Where /proc is missing the link cannot be read, and the empty path makes Locate move on to
    // the next source.
    if (error || program.empty()) return {};
    // For /opt/x/bin/app the two parent steps give /opt/x, so the result is /opt/x/share/lumi.
    return (program.parent_path().parent_path() / "share" / "lumi").lexically_normal();
}

void CheckRoot(const std::filesystem::path& root, const std::string& origin,
               std::initializer_list<std::string_view> required) {
    // The error_code overloads report a failed check as false, so it ends in a ResourceError and
    // not a filesystem_error.
    std::error_code error;
    if (!std::filesystem::is_directory(root, error))
        throw ResourceError("resources folder " + root.string() + " (" + origin + ") does not exist");
    for (std::string_view item : required) {
        // "scenes/" is looked up as the directory "scenes", while "a.json" must be a regular file.
        const bool folder = !item.empty() && item.back() == '/';
        const auto path = root / std::string(folder ? item.substr(0, item.size() - 1) : item);
        const bool present =
            folder ? std::filesystem::is_directory(path, error) : std::filesystem::is_regular_file(path, error);
        if (!present)
            throw ResourceError("resources folder " + root.string() + " (" + origin + ") lacks " + std::string(item));
    }
}
}  // namespace

std::filesystem::path Resources::Locate(const std::filesystem::path& given,
                                        std::initializer_list<std::string_view> required) {
    std::filesystem::path root;
    std::string origin;
    const char* variable = std::getenv("LUMI_RESOURCES");
    const std::filesystem::path installed = InstalledRoot();
    std::error_code error;
    // The first source that applies is final: when the folder from --resources or LUMI_RESOURCES
    // fails CheckRoot, the later ones are not tried. An empty variable counts as unset.
    if (!given.empty()) {
        root = given;
        origin = "--resources";
    } else if (variable && *variable) {
        root = variable;
        origin = "LUMI_RESOURCES";
    } else if (!installed.empty() && std::filesystem::exists(installed, error)) {
        root = installed;
        origin = "beside the program";
    } else if (!DevelopmentRoot().empty()) {
        root = DevelopmentRoot();
        origin = "the source tree";
    } else {
        throw ResourceError("no resources found: " +
                            (installed.empty() ? std::string("the program's folder is unknown")
                                               : installed.string() + " does not exist") +
                            "; give --resources DIR or set LUMI_RESOURCES");
    }
    CheckRoot(root, origin, required);
    // An absolute root keeps later lookups working after the working directory changes.
    const std::filesystem::path absolute = std::filesystem::absolute(root, error);
    return error ? root : absolute.lexically_normal();
}

void Resources::SetRoot(std::filesystem::path root) { RootPath() = std::move(root); }

const std::filesystem::path& Resources::Root() { return RootPath(); }

bool Resources::IsSafeName(std::string_view name) {
    // A NUL would cut the name short in the system's file calls, and a backslash separates folders
    // on Windows.
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        return false;
    std::filesystem::path p{std::string(name)};
    // Whole components are compared: "a/../b" is refused though it would end up inside, while
    // "..a" passes.
    for (const auto& part : p)
        if (part == ".." || part == ".") return false;
    return !p.has_root_path();
}

std::filesystem::path Resources::PathInFolder(std::string_view folder, std::string_view name,
                                              std::string_view extension) {
    if (!IsSafeName(name))
        throw ResourceError("resource name '" + std::string(name) + "' would leave the folder '" + std::string(folder) +
                            "'");
    // The extension is added as text, so it must bring its own dot: "face" with ".png" gives
    // face.png.
    return Root() / std::string(folder) / (std::string(name) + std::string(extension));
}

std::string Resources::LoadText(std::string_view relativePath) {
    if (!IsSafeName(relativePath))
        throw ResourceError("resource path '" + std::string(relativePath) + "' would leave the resources folder");
    auto path = Root() / std::string(relativePath);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ResourceError("cannot read resource " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Resources::Exists(std::string_view relativePath) {
    // A refused name gives false here, where LoadText throws.
    return IsSafeName(relativePath) && std::filesystem::is_regular_file(Root() / std::string(relativePath));
}

}  // namespace lumi::engine
