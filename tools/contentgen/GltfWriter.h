#pragma once

#include "ContentModel.h"

#include <filesystem>
#include <string>
#include <vector>

namespace lumi::contentgen {

// Writes a ContentModel as glTF 2.0: `path` (.gltf, JSON), its buffer beside it (.bin) and
// the meshes' base-colour pictures as PNG files beside it, one per picture name. The same model
// always gives the same bytes.
class GltfWriter {
public:
    // The pictures' file names, in the order first used. Throws std::runtime_error naming the
    // file when one cannot be written.
    static std::vector<std::string> Write(const ContentModel& model, const std::filesystem::path& path);
};

}  // namespace lumi::contentgen
