#pragma once

#include "ContentModel.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace lumi::engine {
class GltfModel;
}

namespace lumi::contentgen {

// The wardrobe's clothing and hair: one model per resource folder of the catalogue, holding a
// node per piece named by its object name whose mesh is named by the piece's morph id. Every
// piece is skinned to Lumi's rig: the model carries a copy of her skeleton (the same joint
// names and bind pose, read from her generated model), so a piece binds to her joints by name.
class ClothingGenerator {
public:
    struct Piece {
        std::string itemId;
        std::string objectName;
        std::string morphId;
        std::string region;
        int variant = 0;  // the colour or style within its family
    };
    struct Folder {
        std::string name;
        std::vector<Piece> pieces;
    };

    // The folders of the catalogue document, in catalogue order. Throws std::runtime_error
    // naming the entry for one it cannot use.
    static std::vector<Folder> FoldersOf(const nlohmann::json& catalogue);
    // Throws std::runtime_error when `lumi` lacks a joint a piece is weighted to.
    static ContentModel Build(const Folder& folder, const engine::GltfModel& lumi);
    // Writes wardrobe/<folder>.gltf and .bin for every folder; returns the files, relative to
    // `output`.
    static std::vector<std::filesystem::path> WriteAll(const nlohmann::json& catalogue, const engine::GltfModel& lumi,
                                                       const std::filesystem::path& output);
    // The same from `input`'s wardrobe/catalogue.json and models/lumi.gltf (so Lumi is written
    // first).
    static std::vector<std::filesystem::path> WriteAll(const std::filesystem::path& input,
                                                       const std::filesystem::path& output);
};

}  // namespace lumi::contentgen
