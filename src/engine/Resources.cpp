#include "engine/Resources.h"

#include <fstream>
#include <sstream>

namespace lumi::engine {

namespace {
std::filesystem::path& RootPath() {
    static std::filesystem::path root = std::filesystem::path(LUMI_SOURCE_DIR) / "resources";
    return root;
}
}  // namespace

void Resources::SetRoot(std::filesystem::path root) { RootPath() = std::move(root); }

const std::filesystem::path& Resources::Root() { return RootPath(); }

bool Resources::IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos ||
        name.find('\\') != std::string_view::npos)
        return false;
    std::filesystem::path p{std::string(name)};
    for (const auto& part : p)
        if (part == ".." || part == ".") return false;
    return !p.has_root_path();
}

std::filesystem::path Resources::PathInFolder(std::string_view folder, std::string_view name,
                                              std::string_view extension) {
    if (!IsSafeName(name))
        throw ResourceError("resource name '" + std::string(name) + "' would leave the folder '" +
                            std::string(folder) + "'");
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
    return IsSafeName(relativePath) && std::filesystem::is_regular_file(Root() / std::string(relativePath));
}

}  // namespace lumi::engine
