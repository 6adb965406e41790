#pragma once

#include "ContentModel.h"

#include <filesystem>

namespace lumi::contentgen {

// Writes a ContentModel as glTF 2.0: `path` (.gltf, JSON) and its buffer beside it (.bin).
// The same model always gives the same bytes.
class GltfWriter {
public:
    // Throws std::runtime_error naming the file when it cannot be written.
    static void Write(const ContentModel& model, const std::filesystem::path& path);
};

}  // namespace lumi::contentgen
