/*
 * Loads glTF models and checks the parsed data, the objects made from it, the errors for damaged
 * files and the sharing of loaded models. The first tests read a real character model, whose bind
 * pose and bone names give known answers. The fault tests write a tiny triangle model to a
 * temporary folder and break one thing at a time. LoadFile takes any path, while Load takes a
 * resource name and shares the model within an engine's run.
 */
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/GltfModel.h"
#include "engine/SkinnedMeshRenderer.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <unistd.h>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

using namespace lumi::engine;

namespace {

const std::filesystem::path kLumi = std::filesystem::path(LUMI_SOURCE_DIR) / "resources/models/lumi.gltf";

// Climbs from the node to its root, putting each node's translation * rotation * scale on the left
// of what is gathered so far. A child at x = 1 under a parent at x = 2, unrotated and unscaled,
// thus ends at x = 3. A negative parent ends the climb.
glm::mat4 WorldOf(const GltfModel& model, int node) {
    glm::mat4 m(1.0f);
    for (int n = node; n >= 0; n = model.nodes()[static_cast<std::size_t>(n)].parent) {
        const auto& nd = model.nodes()[static_cast<std::size_t>(n)];
        m = glm::translate(glm::mat4(1.0f), nd.translation) * glm::mat4_cast(nd.rotation) *
            glm::scale(glm::mat4(1.0f), nd.scale) * m;
    }
    return m;
}

TEST(GltfModelTest, ReadsLumisMeshesSkinAndMorphs) {
    const GltfModel model = GltfModel::LoadFile(kLumi);
    const auto body = model.MeshOf("Body");
    ASSERT_TRUE(body);
    EXPECT_GT(body->indices.size(), 0u);
    // These arrays run parallel, one entry per vertex, as do the deltas of each morph.
    EXPECT_EQ(body->normals.size(), body->positions.size());
    EXPECT_EQ(body->colors.size(), body->positions.size());
    EXPECT_EQ(body->weights.size(), body->positions.size());
    EXPECT_GE(body->MorphIndex("smile"), 0);
    EXPECT_GE(body->MorphIndex("mouth_open"), 0);
    EXPECT_GE(body->MorphIndex("PHMEarsElf"), 0);
    for (const auto& morph : body->morphs) EXPECT_EQ(morph.positionDeltas.size(), body->positions.size()) << morph.name;

    ASSERT_EQ(model.skins().size(), 1u);
    const auto& skin = model.skins()[0];
    ASSERT_EQ(skin.inverseBindMatrices.size(), skin.joints.size());
    // In the bind pose each joint's world matrix undoes its inverse bind matrix.
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        // If the product is the identity, skinning leaves the vertices where they were modelled
        // while the skeleton rests. glm stores columns first, hence product[c][r].
        const glm::mat4 product = WorldOf(model, skin.joints[j]) * skin.inverseBindMatrices[j];
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                ASSERT_NEAR(product[c][r], c == r ? 1.0f : 0.0f, 1e-5f)
                    << model.nodes()[static_cast<std::size_t>(skin.joints[j])].name;
    }
    const auto* walk = model.FindClip("walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->length, 1.0f);
    EXPECT_EQ(model.FindClip("no such clip"), nullptr);
}

TEST(GltfModelTest, InstantiatesTheHierarchyWithBonesBoundToTheMadeObjects) {
    Engine engine;
    const GltfModel model = GltfModel::LoadFile(kLumi);
    auto* root = GameObject::Create("Lumi");
    const auto made = model.Instantiate(&root->transform());
    // One object per node in node order, so a node index also finds its object; the bone check
    // below depends on that.
    ASSERT_EQ(made.size(), model.nodes().size());
    auto* head = root->transform().Find("Armature/Hips/Spine/Chest/Neck/Head");
    ASSERT_NE(head, nullptr);
    EXPECT_NEAR(head->position().y, 1.40f, 1e-4f);
    auto* body = root->transform().Find("Body");
    ASSERT_NE(body, nullptr);
    auto* renderer = body->gameObject()->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(renderer, nullptr);
    // Compares pointers: the renderer shares the model's mesh and does not hold a copy.
    EXPECT_EQ(renderer->mesh, model.MeshOf("Body"));
    ASSERT_EQ(renderer->bones.size(), model.skins()[0].joints.size());
    EXPECT_EQ(renderer->bones[0]->name, "Hips");
    // The bone must be the very object made for that node, not just one with the same name.
    EXPECT_EQ(renderer->bones[0].Get(), made[static_cast<std::size_t>(model.FindNode("Hips"))]);
    EXPECT_EQ(renderer->inverseBindMatrices.size(), renderer->bones.size());
    // One weight for each morph of the mesh.
    EXPECT_EQ(renderer->morphWeights.size(), renderer->mesh->morphs.size());
    EXPECT_TRUE(renderer->SetMorphWeight("smile", 0.5f));

    // A skinned mesh made without its skeleton cannot bind its bones.
    EXPECT_THROW(model.Instantiate(nullptr, {model.FindNode("Body")}), ResourceError);
}

class BrokenFile : public ::testing::Test {
protected:
    BrokenFile() {
        // The process id and test name keep runs going on at the same time out of each other's
        // folders.
        dir_ =
            std::filesystem::temp_directory_path() / ("lumi-gltf-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    ~BrokenFile() override { std::filesystem::remove_all(dir_); }

    // One triangle: three positions, then three 32-bit indices.
    std::filesystem::path Triangle(const std::string& name, std::uint32_t lastIndex, const std::string& extra = {}) {
        // The sizes must agree with the JSON below: 9 floats take 36 bytes and 3 indices take 12,
        // which gives the index offset of 36 and the total of 48.
        const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        const std::uint32_t indices[3] = {0, 1, lastIndex};
        std::ofstream bin(dir_ / (name + ".bin"), std::ios::binary);
        bin.write(reinterpret_cast<const char*>(positions), sizeof positions);
        bin.write(reinterpret_cast<const char*>(indices), sizeof indices);
        // Closed here so that all the bytes are on file before a test loads the model.
        bin.close();
        // The extra text lands inside the only node, straight after its mesh, so it has to begin
        // with a comma, as in , "skin": 3.
        const std::string json = R"({"asset": {"version": "2.0"},
  "buffers": [{"uri": ")" + name +
                                 R"(.bin", "byteLength": 48}],
  "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}, {"buffer": 0, "byteOffset": 36, "byteLength": 12}],
  "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3", "min": [0,0,0], "max": [1,1,0]},
                {"bufferView": 1, "componentType": 5125, "count": 3, "type": "SCALAR"}],
  "meshes": [{"name": "Tri", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
  "nodes": [{"name": "A", "mesh": 0)" +
                                 extra + R"(}],
  "scenes": [{"nodes": [0]}]})";
        // The unnamed stream closes at the end of this statement, so the file is complete when its
        // path is returned.
        std::ofstream(dir_ / (name + ".gltf")) << json;
        return dir_ / (name + ".gltf");
    }

    std::filesystem::path dir_;
};

TEST_F(BrokenFile, AGoodTriangleLoads) {
    const GltfModel model = GltfModel::LoadFile(Triangle("good", 2));
    ASSERT_EQ(model.meshes().size(), 1u);
    EXPECT_EQ(model.meshes()[0]->indices, (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(model.nodes()[0].name, "A");
}

TEST_F(BrokenFile, FaultsAreResourceErrorsNamingTheFile) {
    // Each case has one fault: index 7 with only three vertices, node 0 as its own child, skin 3
    // where the file has no skins, and a path with no file. The first string of each is text the
    // error must contain.
    const std::pair<std::string, std::filesystem::path> cases[] = {
        {"out of range", Triangle("index", 7)},
        {"child", Triangle("cycle", 2, R"(, "children": [0])")},
        {"no such skin", Triangle("skin", 2, R"(, "skin": 3)")},
        {"no such file", dir_ / "missing.gltf"},
    };
    for (const auto& [reason, path] : cases) {
        try {
            GltfModel::LoadFile(path);
            ADD_FAILURE() << reason << " was accepted";
        } catch (const ResourceError& e) {
            const std::string message = e.what();
            // The message needs the path as well as the reason, so that a fault can be traced to
            // its file.
            EXPECT_NE(message.find(path.string()), std::string::npos) << message;
            EXPECT_NE(message.find(reason), std::string::npos) << message;
        }
    }
    // Text that fails to parse must surface as the same error type as a fault in the model.
    std::ofstream(dir_ / "junk.gltf") << "{ not json";
    EXPECT_THROW(GltfModel::LoadFile(dir_ / "junk.gltf"), ResourceError);

    Engine engine;
    for (const char* outside : {"../models/lumi.gltf", "/etc/passwd", "models/../../x.gltf"})
        EXPECT_THROW(GltfModel::Load(outside), ResourceError) << outside;
}

TEST(GltfModelLoadTest, AModelIsLoadedOncePerRun) {
    // Kept beyond the first engine so that the first model stays alive. Its address then cannot be
    // reused, and the inequality at the end really shows a fresh load.
    std::shared_ptr<const GltfModel> a;
    {
        Engine first;
        a = GltfModel::Load("models/lumi.gltf");
        EXPECT_EQ(GltfModel::Load("models/lumi.gltf"), a) << "its meshes keep their ids";
    }
    Engine second;
    EXPECT_NE(GltfModel::Load("models/lumi.gltf"), a) << "a new run starts clean";
}

}  // namespace
