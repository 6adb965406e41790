// The committed clothing models against the catalogue and Lumi's rig, and the generator that
// writes them.
#include "ClothingGenerator.h"
#include "engine/GltfModel.h"
#include "support/TempDir.h"
#include "wardrobe/WardrobeCatalogue.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <set>
#include <sstream>

using lumi::engine::GltfModel;

namespace {

const std::filesystem::path kResources = std::filesystem::path(LUMI_SOURCE_DIR) / "resources";

// Opening in binary keeps newline translation from hiding a difference when the generator test
// compares files byte for byte. A file that cannot be opened gives an empty string, not an error.
std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ClothingContentTest, EveryPieceIsANodeNamedByItsObjectCarryingItsMorphIdSkinnedToLumisJoints) {
    const auto catalogue = lumi::WardrobeCatalogue::Parse(Bytes(kResources / "wardrobe/catalogue.json"), "catalogue");
    const GltfModel lumi = GltfModel::LoadFile(kResources / "models/lumi.gltf");
    // A joint is an index into its own file's node list, so the same bone can have different
    // numbers in two models. Node names are what can be compared.
    std::set<std::string> lumiJoints;
    for (int joint : lumi.skins().front().joints) lumiJoints.insert(lumi.nodes()[static_cast<std::size_t>(joint)].name);
    std::set<std::string> folders;
    int pieces = 0;
    for (const auto& item : catalogue.Items()) {
        const GltfModel model = GltfModel::LoadFile(kResources / "wardrobe" / (item.folder + ".gltf"));
        folders.insert(item.folder);
        for (const auto& piece : item.pieces) {
            const int node = model.FindNode(piece.objectName);
            // This has to be an ASSERT: a negative index cast to size_t on the next line would
            // read far outside the node list.
            ASSERT_GE(node, 0) << item.folder << "/" << piece.objectName;
            const auto& n = model.nodes()[static_cast<std::size_t>(node)];
            ASSERT_GE(n.mesh, 0);
            const auto& mesh = *model.meshes()[static_cast<std::size_t>(n.mesh)];
            EXPECT_EQ(mesh.name, piece.morphId);
            EXPECT_FALSE(mesh.positions.empty());
            ASSERT_GE(n.skin, 0) << piece.objectName;
            // The check runs one way: a piece may use fewer joints than she has, but none she
            // lacks.
            for (int joint : model.skins()[static_cast<std::size_t>(n.skin)].joints)
                EXPECT_TRUE(lumiJoints.contains(model.nodes()[static_cast<std::size_t>(joint)].name));
            ++pieces;
        }
    }
    // The set counts a folder once however many items name it, while pieces are counted for each
    // item, so a catalogue change can move either number alone.
    EXPECT_EQ(folders.size(), 37u);
    EXPECT_EQ(pieces, 89);
}

TEST(ClothingContentTest, TheGeneratorWritesTheCommittedBytesAgain) {
    lumi::testing::TempDir out;
    const auto files = lumi::contentgen::ClothingGenerator::WriteAll(kResources, out.path());
    EXPECT_EQ(files.size(), 74u);
    // The returned paths are relative, so each one names both the fresh file under the temporary
    // folder and the committed one under resources.
    for (const auto& file : files) EXPECT_EQ(Bytes(out.path() / file), Bytes(kResources / file)) << file;
}

}  // namespace
