#pragma once

#include <filesystem>
#include <vector>

namespace lumi::contentgen {

// Writes every generated file: models/lumi.gltf, models/house.gltf, models/menu_backdrop.gltf
// (each with its .bin) and scenes/U_ElfHouse.json under `output`, reading the animation set
// from `input` (both resources folders; they may be the same).
class ContentWriter {
public:
    // The files written, relative to `output`. Throws std::runtime_error on a bad input or a
    // file that cannot be written.
    static std::vector<std::filesystem::path> WriteAll(const std::filesystem::path& input,
                                                       const std::filesystem::path& output);
};

}  // namespace lumi::contentgen
