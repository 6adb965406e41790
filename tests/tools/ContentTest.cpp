/*
 * Checks the committed models, animation list and scene layout against each other, and then the
 * generator that writes them. The fixture loads three models and two JSON files once, and its
 * tests compare names, sizes and positions across them, so renaming something in one file shows up
 * as a mismatch with another. The generator tests stand apart from the fixture: they write into
 * temporary directories, comparing a fresh run with the committed bytes and feeding in bad
 * animation lists.
 */
#include "ContentWriter.h"
#include "engine/GltfModel.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace lumi::testing {
namespace {

using engine::GltfModel;

// Root of the committed content, used both as the generator's input and as the reference its
// output is compared with.
const std::filesystem::path kResources = std::filesystem::path(LUMI_SOURCE_DIR) / "resources";

// A file that cannot be opened reads as empty input, which makes parse throw rather than return an
// empty document.
nlohmann::json ReadJson(const std::filesystem::path& path) {
    std::ifstream in(path);
    return nlohmann::json::parse(in);
}

// Binary mode keeps line endings untouched. A missing file yields an empty string, so a caller
// comparing two files must also check that they are not empty.
std::string Bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t Triangles(const GltfModel& model, const std::set<std::string>& skip = {}) {
    std::size_t count = 0;
    for (const auto& node : model.nodes())
        if (node.mesh >= 0 && !node.reduction && !skip.contains(node.name))
            count += model.meshes()[static_cast<std::size_t>(node.mesh)]->indices.size() / 3;
    return count;
}

// The content is loaded once for the whole suite and shared by its tests, so a test must leave it
// unchanged or it would affect those that run later.
class ContentTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        lumi = std::make_unique<GltfModel>(GltfModel::LoadFile(kResources / "models/lumi.gltf"));
        house = std::make_unique<GltfModel>(GltfModel::LoadFile(kResources / "models/house.gltf"));
        menu = std::make_unique<GltfModel>(GltfModel::LoadFile(kResources / "models/menu_backdrop.gltf"));
        animations = ReadJson(kResources / "avatar/animations.json");
        layout = ReadJson(kResources / "scenes/U_ElfHouse.json");
    }
    // The models are freed here rather than during static destruction; the JSON documents stay
    // until the program exits.
    static void TearDownTestSuite() {
        lumi.reset();
        house.reset();
        menu.reset();
    }
    static const engine::Mesh& Body() { return *lumi->MeshOf("Body"); }

    static inline std::unique_ptr<GltfModel> lumi, house, menu;
    static inline nlohmann::json animations, layout;
};

TEST_F(ContentTest, LumiHasEveryClipOfTheAnimationSetWithItsLength) {
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(animations["clips"].empty());
    for (const auto& clip : animations["clips"]) {
        const auto* found = lumi->FindClip(clip["name"].get<std::string>());
        ASSERT_NE(found, nullptr) << clip["name"];
        EXPECT_NEAR(found->length, clip["length"].get<float>(), 1e-4f) << clip["name"];
        EXPECT_FALSE(found->channels.empty()) << clip["name"];
        for (const auto& channel : found->channels) {
            // Each channel starts at time zero and its times strictly rise, so a repeated key such
            // as 0, 0.5, 0.5 fails.
            EXPECT_FLOAT_EQ(channel.times.front(), 0.0f) << clip["name"];
            for (std::size_t i = 1; i < channel.times.size(); ++i)
                ASSERT_GT(channel.times[i], channel.times[i - 1]) << clip["name"];
        }
    }
    // The loop found each listed clip; equal counts now rule out extra ones in the model, provided
    // the listed names are distinct.
    EXPECT_EQ(lumi->clips().size(), animations["clips"].size());
}

// Gathers the expected names from three places: emote morphs are plain strings, ear morphs are
// objects with a name, and the mouth shapes are listed here because they are not taken from the
// animation file.
TEST_F(ContentTest, LumiHasHerMorphsNamedAsTheCharacterSetsThem) {
    std::vector<std::string> names;
    for (const auto& name : animations["emoteMorphs"]) names.push_back(name);
    for (const auto& ear : animations["earMorphs"]) names.push_back(ear["name"]);
    for (const char* mouth : {"mouth_open", "mouth_wide", "mouth_round", "mouth_closed", "mouth_fv"})
        names.push_back(mouth);
    for (const std::string& name : names) {
        const int index = Body().MorphIndex(name);
        ASSERT_GE(index, 0) << name;
        float moved = 0.0f;
        // Takes the largest shift of a single vertex. A morph that exists but has zero deltas
        // fails the lower bound, and one that tears the face apart fails the upper one.
        for (const auto& d : Body().morphs[static_cast<std::size_t>(index)].positionDeltas)
            moved = std::max(moved, glm::length(d));
        EXPECT_GT(moved, 0.002f) << name << " moves nothing";
        EXPECT_LT(moved, 0.1f) << name << " moves too far";
    }
    // Catches morphs in the mesh that none of the three sources name.
    EXPECT_EQ(Body().morphs.size(), names.size());
}

TEST_F(ContentTest, LumiHasANamedSkeletonSocketsAndSwappableHair) {
    for (const char* name :
         {"Hips",       "Spine",      "Chest",      "Neck",       "Head",       "Jaw",        "Eye_L",      "Eye_R",
          "Ear_L",      "Ear_R",      "UpperArm_L", "LowerArm_L", "Hand_L",     "UpperArm_R", "LowerArm_R", "Hand_R",
          "UpperLeg_L", "LowerLeg_L", "Foot_L",     "UpperLeg_R", "LowerLeg_R", "Foot_R"}) {
        const int node = lumi->FindNode(name);
        ASSERT_GE(node, 0) << name;
        const auto& joints = lumi->skins().at(0).joints;
        // FindNode accepts any node in the file, so this also requires the node to be in the
        // skin's joint list, without which it could not deform the mesh.
        EXPECT_NE(std::find(joints.begin(), joints.end(), node), joints.end()) << name << " is not a joint";
    }
    const std::pair<const char*, const char*> sockets[] = {
        {"Socket_Head", "Head"},          {"Socket_Ear_L", "Ear_L"},    {"Socket_Ear_R", "Ear_R"},
        {"Socket_Wrist_L", "Hand_L"},     {"Socket_Wrist_R", "Hand_R"}, {"Socket_Thigh_L", "UpperLeg_L"},
        {"Socket_Thigh_R", "UpperLeg_R"}, {"Socket_Foot_L", "Foot_L"},  {"Socket_Foot_R", "Foot_R"}};
    for (const auto& [socket, bone] : sockets) {
        const int node = lumi->FindNode(socket);
        ASSERT_GE(node, 0) << socket;
        // The bones named here were all asserted to exist above, so the parent is compared with a
        // real index and not with a failed lookup.
        EXPECT_EQ(lumi->nodes()[static_cast<std::size_t>(node)].parent, lumi->FindNode(bone)) << socket;
    }
    int hair = 0;
    for (const auto& node : lumi->nodes()) {
        if (!node.name.starts_with("Hair_")) continue;
        ++hair;
        EXPECT_EQ(node.skin, 0) << node.name << " is bound to her skeleton";
    }
    EXPECT_GE(hair, 2);
    // The hair chosen by the layout has to be one the model contains.
    EXPECT_GE(lumi->FindNode(layout["lumi"]["hair"].get<std::string>()), 0);
}

TEST_F(ContentTest, SkinWeightsAreAtMostFourPerVertexSummingToOne) {
    for (const auto& node : lumi->nodes()) {
        if (node.skin < 0) continue;
        const auto& mesh = *lumi->meshes()[static_cast<std::size_t>(node.mesh)];
        // Joints and positions run in parallel, one entry per vertex, so their sizes must agree
        // before they are indexed by v.
        ASSERT_EQ(mesh.joints.size(), mesh.positions.size()) << mesh.name;
        const std::size_t bones = lumi->skins()[static_cast<std::size_t>(node.skin)].joints.size();
        for (std::size_t v = 0; v < mesh.weights.size(); ++v) {
            const glm::vec4 w = mesh.weights[v];
            ASSERT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-5f) << mesh.name << " vertex " << v;
            for (int k = 0; k < 4; ++k) {
                // The sum alone would accept weights such as 1.5 and -0.5.
                ASSERT_GE(w[k], 0.0f);
                // An unused slot has weight zero and its joint index has no effect, so only slots
                // that pull on the vertex need an index within the skin.
                if (w[k] > 0.0f) {
                    ASSERT_LT(mesh.joints[v][k], bones) << mesh.name << " vertex " << v;
                }
            }
        }
    }
}

// A wearable piece comes in its own file with its own node numbering, so its joints are matched to
// hers by name. Equal inverse bind matrices then mean that her joint poses move the piece just as
// they move her body.
TEST_F(ContentTest, TheTestPieceIsSkinnedToHerJointsByNameInHerBindPose) {
    const GltfModel piece = GltfModel::LoadFile(kResources / "models/lumi_test_piece.gltf");
    ASSERT_NE(piece.MeshOf("TestPiece_Scarf"), nullptr);
    ASSERT_EQ(piece.skins().size(), 1u);
    const auto& pieceSkin = piece.skins()[0];
    const auto& herSkin = lumi->skins()[0];
    for (std::size_t j = 0; j < pieceSkin.joints.size(); ++j) {
        const std::string& name = piece.nodes()[static_cast<std::size_t>(pieceSkin.joints[j])].name;
        const int hers = lumi->FindNode(name);
        ASSERT_GE(hers, 0) << name;
        // Turns her node index into a slot in her joint list, because the matrices are ordered by
        // slot. A joint may sit in slot 0 of the piece and slot 3 of her skin.
        const auto at = std::find(herSkin.joints.begin(), herSkin.joints.end(), hers);
        ASSERT_NE(at, herSkin.joints.end()) << name;
        // Compared exactly, with no tolerance, so both files must carry the same stored values.
        EXPECT_EQ(pieceSkin.inverseBindMatrices[j],
                  herSkin.inverseBindMatrices[static_cast<std::size_t>(at - herSkin.joints.begin())])
            << name;
    }
    for (const auto& w : piece.MeshOf("TestPiece_Scarf")->weights) ASSERT_NEAR(w.x + w.y + w.z + w.w, 1.0f, 1e-4f);
}

// Measures the raw vertex positions, without node transforms or posing, and compares their
// vertical extent with the agent's height in the layout.
TEST_F(ContentTest, LumiStandsAbout1_6MetresAsTheAgentAndTheBodyCamerasExpect) {
    // The bottom starts above the floor so that the lowest vertex replaces it; starting at zero
    // would hide feet that float above the ground.
    float top = 0.0f, bottom = 1.0f;
    for (const auto& node : lumi->nodes()) {
        // Hair styles other than the laid-out one are skipped, since a taller one would raise the
        // measured top.
        if (node.mesh < 0 || (node.name.starts_with("Hair_") && node.name != layout["lumi"]["hair"])) continue;
        for (const auto& p : lumi->meshes()[static_cast<std::size_t>(node.mesh)]->positions) {
            top = std::max(top, p.y);
            bottom = std::min(bottom, p.y);
        }
    }
    const float agentHeight = layout["agent"]["height"];
    EXPECT_NEAR(top - bottom, agentHeight, 0.06f);
    EXPECT_NEAR(bottom, 0.0f, 0.01f) << "she stands on the floor";
    // If the anchor is absent this stays zero and the check below fails. With a top of 1.60 the
    // camera should be at 1.52, and 1.46 to 1.58 is accepted.
    float headCamera = 0.0f;
    for (const auto& anchor : layout["bodyCameraAnchors"])
        if (anchor["name"] == "BodyCamera_HeadPos") headCamera = anchor["position"][1];
    EXPECT_NEAR(headCamera, top - 0.08f, 0.06f) << "the head camera looks at her face";
}

// Her budget covers the body with the laid-out hair alone, so the other styles go into the skip
// set. The lower bound catches a model that has become too coarse.
TEST_F(ContentTest, TriangleBudgets) {
    const std::string shown = layout["lumi"]["hair"];
    std::set<std::string> otherHair;
    for (const auto& node : lumi->nodes())
        if (node.name.starts_with("Hair_") && node.name != shown) otherHair.insert(node.name);
    EXPECT_LE(Triangles(*lumi, otherHair), 10000u);
    EXPECT_GT(Triangles(*lumi, otherHair), 3000u) << "smooth surfaces, not boxes";
    EXPECT_LE(Triangles(*house), 20000u);
    EXPECT_LE(Triangles(*menu), 20000u);
}

// Walks the full meshes and follows each one's reducedMesh index to its twin, skipping nodes that
// are themselves reductions.
TEST_F(ContentTest, HerMeshesComeReducedForTheLowestQualityWithTheSameMorphs) {
    int twins = 0;
    for (const auto& node : lumi->nodes()) {
        if (node.mesh < 0 || node.reduction) continue;
        ASSERT_GE(node.reducedMesh, 0) << node.name << " has no reduced twin";
        ++twins;
        const auto& full = *lumi->meshes()[static_cast<std::size_t>(node.mesh)];
        const auto& reduced = *lumi->meshes()[static_cast<std::size_t>(node.reducedMesh)];
        // The twin must have fewer than half the indices: for 9000 in the full mesh, 4499 pass and
        // 4500 fail.
        EXPECT_LT(reduced.indices.size() * 2, full.indices.size()) << node.name;
        ASSERT_EQ(reduced.morphs.size(), full.morphs.size()) << node.name;
        // Names are compared position by position, so a morph index means the same shape in both
        // meshes and weights can carry over when they are swapped.
        for (std::size_t i = 0; i < full.morphs.size(); ++i) EXPECT_EQ(reduced.morphs[i].name, full.morphs[i].name);
        EXPECT_FALSE(reduced.joints.empty()) << node.name << " is skinned like its twin";
    }
    EXPECT_EQ(twins, 3);  // the body and both hair styles
}

TEST_F(ContentTest, WoodFabricAndHairCarryPatternedPicturesOnTheirTextureCoordinates) {
    struct Case {
        const GltfModel* model;
        const char* mesh;
        const char* picture;  // null: drawn in its colours alone
    };
    const Case cases[] = {{house.get(), "Floor", "wood.png"},         {house.get(), "Table", "wood.png"},
                          {house.get(), "Sofa", "fabric.png"},        {lumi.get(), "Hair_Bob", "hair.png"},
                          {lumi.get(), "Hair_Ponytail", "hair.png"},  {lumi.get(), "Hair_Bob_Reduced", "hair.png"},
                          {house.get(), "WallNorth", nullptr},        {lumi.get(), "Body", nullptr}};
    for (const Case& c : cases) {
        const auto mesh = c.model->MeshOf(c.mesh);
        ASSERT_TRUE(mesh) << c.mesh;
        if (!c.picture) {
            EXPECT_FALSE(mesh->baseColorTexture) << c.mesh;
            continue;
        }
        ASSERT_TRUE(mesh->baseColorTexture) << c.mesh;
        const engine::MeshTexture& picture = *mesh->baseColorTexture;
        EXPECT_EQ(picture.name, c.picture) << c.mesh;
        ASSERT_EQ(mesh->uvs.size(), mesh->positions.size()) << c.mesh;
        // Four bytes per pixel, so a 64 by 64 picture holds 16384. The pixel loop below relies on
        // this size.
        ASSERT_EQ(picture.rgba.size(), static_cast<std::size_t>(picture.width) * picture.height * 4) << c.mesh;
        // A pattern, near white on average so the mesh keeps its own colours.
        double sum = 0.0, squares = 0.0;
        const std::size_t pixels = picture.rgba.size() / 4;
        for (std::size_t i = 0; i < pixels; ++i) {
            // The green channel alone stands for brightness, scaled to between 0 and 1.
            const double v = picture.rgba[i * 4 + 1] / 255.0;
            sum += v, squares += v * v;
        }
        const double mean = sum / static_cast<double>(pixels);
        // Standard deviation from the running sums: the mean of the squares minus the square of
        // the mean, then the root. Pixels split evenly between 0.8 and 0.9 give 0.725 - 0.7225 =
        // 0.0025, so 0.05, which passes. A flat picture gives about 0.
        EXPECT_GT(std::sqrt(squares / static_cast<double>(pixels) - mean * mean), 0.03) << c.mesh << ": no pattern";
        EXPECT_GT(mean, 0.7) << c.mesh;
    }
    // One picture is shared, not read once per mesh.
    EXPECT_EQ(house->MeshOf("Floor")->baseColorTexture, house->MeshOf("Table")->baseColorTexture);
}

TEST_F(ContentTest, TheHouseHasItsObjectsAndTheirClips) {
    for (const char* name : {"Floor", "WallNorth", "WallSouth", "WallEast", "WallWest", "JackInTheBox", "LadyBug",
                             "GoldLadyBug", "Cat", "ViewRing"})
        EXPECT_GE(house->FindNode(name), 0) << name;
    const int doll = house->FindNode("JackInTheBoxDoll");
    ASSERT_GE(doll, 0);
    // The doll must hang directly under the box node, so that it follows the box when that moves.
    EXPECT_EQ(house->nodes()[static_cast<std::size_t>(doll)].parent, house->FindNode("JackInTheBox"));
    std::vector<std::string> clips = {"TakeOff", "Landing", layout["cat"]["walk"], layout["cat"]["idle"]};
    for (const auto& action : layout["cat"]["animationNames"]) clips.push_back(action);
    // Two fixed names, walk and idle make four, so the layout has to list exactly two actions.
    EXPECT_EQ(clips.size(), 6u) << "the cat walks, idles and has two actions";
    for (const auto& name : clips) EXPECT_NE(house->FindClip(name), nullptr) << name;
    // The lookup above would still pass if layout and model were renamed together; these literals
    // pin the names themselves.
    EXPECT_EQ(layout["cat"]["walk"], "Arm_Cat|Walk_forward_IP");
    EXPECT_EQ(layout["cat"]["idle"], "Arm_Cat|Idle");
    // Every laid-out object is drawn by the model.
    for (const auto& item : layout["furniture"])
        EXPECT_GE(house->FindNode(item["name"].get<std::string>()), 0) << item["name"];
    for (const auto& item : layout["objects"])
        EXPECT_GE(house->FindNode(item["name"].get<std::string>()), 0) << item["name"];
}

TEST_F(ContentTest, TheLayoutNamesEverySpotAnchorAndTag) {
    EXPECT_EQ(layout["floor"]["tag"], "Ground");
    auto names = [&](const nlohmann::json& list) {
        std::set<std::string> out;
        for (const auto& entry : list) out.insert(entry["name"].get<std::string>());
        return out;
    };
    const auto cameras = names(layout["cameraAnchors"]);
    for (const char* name : {"HouseCamera", "CameraTarget", "ChatFaceCamera", "ShylyTarget"})
        EXPECT_TRUE(cameras.contains(name)) << name;
    const auto body = names(layout["bodyCameraAnchors"]);
    for (const char* name : {"BodyCamera_HeadPos", "BodyCamera_TopPos", "BodyCamera_HandPos", "BodyCamera_BottomPos",
                             "BodyCamera_FootPos", "BodyCamera_OriginalPos"})
        EXPECT_TRUE(body.contains(name)) << name;
    const auto spots = names(layout["activitySpots"]);
    EXPECT_TRUE(spots.contains("YogaSpot"));
    EXPECT_TRUE(spots.contains("DanceSpot"));
    EXPECT_GE(layout["walkingPoints"].size(), 3u);
    EXPECT_GE(layout["cameraViews"].size(), 2u);
    EXPECT_GE(layout["ladyBugs"]["flyPositions"].size(), 2u);
    EXPECT_GE(layout["ladyBugs"]["landPositions"].size(), 2u);
    EXPECT_EQ(layout["ladyBugs"]["flyAwayPos"].size(), 3u);
    // A name absent from the layout reads back as an empty tag, so the comparisons below fail for
    // a missing object as well as for a wrong tag.
    std::map<std::string, std::string> tags;
    for (const auto& item : layout["objects"]) tags[item["name"]] = item["tag"];
    EXPECT_EQ(tags["LadyBug"], "LadyBug");
    EXPECT_EQ(tags["GoldLadyBug"], "LadyBug");
    int plants = 0;
    // Adds one for each name with the prefix, as the bool converts to 0 or 1.
    for (const auto& item : layout["furniture"]) plants += item["name"].get<std::string>().starts_with("Plant_");
    EXPECT_GE(plants, 2);

    // Every spot lies on the floor's area, clear of the furniture.
    const float minX = layout["floor"]["min"][0], minZ = layout["floor"]["min"][1];
    // The floor's corners are [x, z] pairs, so z is at index 1, while positions below are [x, y,
    // z] with z at index 2.
    const float maxX = layout["floor"]["max"][0], maxZ = layout["floor"]["max"][1];
    std::vector<nlohmann::json> grounded;
    for (const char* key : {"walkingPoints", "activitySpots", "cameraViews"})
        for (const auto& spot : layout[key]) grounded.push_back(spot);
    for (const auto& spot : grounded) {
        const float x = spot["position"][0], z = spot["position"][2];
        EXPECT_TRUE(x > minX + 0.3f && x < maxX - 0.3f && z > minZ + 0.3f && z < maxZ - 0.3f) << spot["name"];
        for (const auto& item : layout["furniture"]) {
            const float cx = item["center"][0], cz = item["center"][2], hx = item["halfExtents"][0],
                        hz = item["halfExtents"][2];
            // Each piece's footprint is widened by 0.2 on both axes, and a spot is blocked only
            // when it is inside on both. With centre 1 and half extent 0.5, x = 1.6 is within
            // reach and x = 1.8 is clear. Height is ignored.
            EXPECT_FALSE(std::abs(x - cx) < hx + 0.2f && std::abs(z - cz) < hz + 0.2f)
                << spot["name"] << " in " << item["name"];
        }
    }
}

TEST_F(ContentTest, TheOrbitCameraStaysAtEyeHeightInsideTheRoom) {
    // Where the orbit camera puts itself around her starting place, before any wall pushes it in:
    // follow point F = her position + (0, 2, 0); camera = F + (0, DistanceUp, 0) - D * DistanceAway,
    // D = (1, 1, 1) turned about the vertical.
    const auto& camera = layout["settings"]["RealCamera"];
    const glm::vec3 lumiAt(layout["lumi"]["position"][0], layout["lumi"]["position"][1], layout["lumi"]["position"][2]);
    const float wallHeight = layout["wallHeight"], wall = layout["wallThickness"];
    const float minX = layout["floor"]["min"][0], minZ = layout["floor"]["min"][1];
    const float maxX = layout["floor"]["max"][0], maxZ = layout["floor"]["max"][1];
    auto at = [&](float up, float away, float degrees) {
        const float a = glm::radians(degrees);
        // Gives (1, 1, 1) at 0 degrees and (1, 1, -1) at 90. The vertical part stays 1, so a
        // larger distance also lowers the camera: up 1 and away 1.5 put it 2 + 1 - 1.5 = 1.5 above
        // her position at any angle.
        const glm::vec3 d(std::cos(a) + std::sin(a), 1.0f, std::cos(a) - std::sin(a));
        return lumiAt + glm::vec3(0.0f, 2.0f + up, 0.0f) - d * away;
    };
    const float home = at(camera["DistanceUp"], camera["DistanceAway"], 0.0f).y - lumiAt.y;
    EXPECT_NEAR(home, 1.5f, 0.15f) << "about eye height";
    // The position changes linearly with both up and away and the room is a box, so if the
    // extremes fit, the values between them fit too. Key spellings such as MinDistnaceUp must
    // match the layout file letter for letter.
    for (float up : {camera["MinDistnaceUp"].get<float>(), camera["DistanceUp"].get<float>(),
                     camera["MaxDistnaceUp"].get<float>()})
        for (float away : {camera["minDistance"].get<float>(), camera["maxDistance"].get<float>()})
            for (float degrees = 0.0f; degrees < 360.0f; degrees += 15.0f) {
                const glm::vec3 p = at(up, away, degrees);
                ASSERT_GT(p.y, 0.3f) << "above the floor at " << degrees;
                ASSERT_LT(p.y, wallHeight) << "below the wall tops at " << degrees;
                // The walls' thickness is taken off the floor area on each side, leaving the space
                // between their inner faces.
                ASSERT_TRUE(p.x > minX + wall && p.x < maxX - wall && p.z > minZ + wall && p.z < maxZ - wall)
                    << "inside the walls at " << degrees << " degrees, distance " << away;
            }
}

TEST(ContentGeneratorTest, ARerunIsByteIdenticalToTheCommittedFiles) {
    TempDir out;
    // Reads the committed inputs but writes to the temporary directory, leaving the committed
    // files as they were. The returned paths are relative, so they can be joined to either root.
    const auto files = contentgen::ContentWriter::WriteAll(kResources, out.path());
    ASSERT_EQ(files.size(), 13u);  // the models, the layout, the ruby and the meshes' three pictures
    for (const auto& file : files) {
        const std::string generated = Bytes(out.path() / file), committed = Bytes(kResources / file);
        ASSERT_FALSE(generated.empty()) << file;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing both files in full.
        EXPECT_TRUE(generated == committed) << file << " differs from a fresh run: run lumi-contentgen and commit";
    }
}

TEST(ContentGeneratorTest, ABadAnimationSetIsAClearErrorAndWritesNoModel) {
    // Each case pairs a faulty animation list with a word its error must mention: an unknown clip,
    // an unknown morph, JSON cut short, and a missing clips list.
    const std::pair<const char*, const char*> cases[] = {
        {R"({"clips": [{"name": "moonwalk", "length": 2.0}], "emoteMorphs": [], "earMorphs": []})", "moonwalk"},
        {R"({"clips": [], "emoteMorphs": ["wink"], "earMorphs": []})", "wink"},
        {R"({"clips": [], "emoteMorphs": [])", "animations.json"},
        {R"({"emoteMorphs": [], "earMorphs": []})", "clips"},
    };
    for (const auto& [text, named] : cases) {
        // A new directory per case, so a model written by one case cannot affect the check in the
        // next.
        TempDir dir;
        std::filesystem::create_directories(dir.path() / "avatar");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the generator reads it.
        std::ofstream(dir.path() / "avatar/animations.json") << text;
        try {
            contentgen::ContentWriter::WriteAll(dir.path(), dir.path());
            ADD_FAILURE() << text << " was accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(named), std::string::npos) << e.what();
        }
        // The input must be rejected before the model file is created.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "models/lumi.gltf")) << text;
    }
}

}  // namespace
}  // namespace lumi::testing
