/*
 * Turns the wardrobe catalogue into simple skinned models, one glTF document per resource folder.
 * The catalogue is first grouped into folders of pieces; for each folder Lumi's joints are copied
 * into a new model, and then a mesh is built for each piece from ellipsoids, bands and tubes
 * placed at her joint positions. The skeleton must be complete before the first mesh, because the
 * shape helpers look joints up by name for both position and weighting. Which helper draws a
 * piece, and in what cut and colour, follows from words in its id and object name and from its
 * place in the folder.
 */
#include "ClothingGenerator.h"

#include "GltfWriter.h"
#include "MeshBuilder.h"
#include "engine/GltfModel.h"

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <fstream>
#include <map>
#include <stdexcept>

namespace lumi::contentgen {

namespace {

// Lumi's skeleton as her model binds it: joint index by name and each joint's world position.
struct Skeleton {
    // The number is the joint's position in the skin's joint list, not its node number, because
    // vertex weights refer to joints that way.
    std::map<std::string, std::uint32_t> index;
    std::map<std::string, glm::vec3> world;

    // The segment belongs to the joint it starts at: the one from UpperArm_L to LowerArm_L moves
    // with UpperArm_L.
    MeshBuilder::BoneSegment Segment(const std::string& from, const std::string& to) const {
        return {Joint(from), At(from), At(to)};
    }
    // For a bone with no further joint to end at, such as the head, where callers pass a point
    // above it.
    MeshBuilder::BoneSegment Segment(const std::string& from, const glm::vec3& to) const {
        return {Joint(from), At(from), to};
    }
    std::uint32_t Joint(const std::string& name) const {
        auto found = index.find(name);
        if (found == index.end()) throw std::runtime_error("Lumi's model has no joint \"" + name + "\"");
        return found->second;
    }
    glm::vec3 At(const std::string& name) const {
        // Called for its check alone, so a missing joint gives the message that names it instead
        // of the bare out_of_range of map::at.
        Joint(name);
        return world.at(name);
    }
};

// Five colours per family, in catalogue order (the variants' names are colours or moods).
const std::array<glm::vec4, 5>& Palette(int family) {
    static const std::array<std::array<glm::vec4, 5>, 3> palettes = {{
        {Srgb(196, 64, 72), Srgb(70, 110, 190), Srgb(240, 200, 90), Srgb(90, 160, 110), Srgb(150, 90, 170)},
        {Srgb(40, 40, 46), Srgb(120, 70, 40), Srgb(200, 200, 205), Srgb(170, 40, 40), Srgb(60, 120, 60)},
        {Srgb(30, 28, 26), Srgb(226, 196, 120), Srgb(110, 70, 40), Srgb(180, 70, 40), Srgb(232, 232, 236)},
    }};
    // The family wraps round, so 3 would give the first row again.
    return palettes[static_cast<std::size_t>(family) % palettes.size()];
}

// Hair is recognised by its id before the region is looked at. The variant wraps after five, so
// the sixth piece of a folder (variant 5) has the first colour again.
glm::vec4 ColourOf(const ClothingGenerator::Piece& piece) {
    const bool hair = piece.itemId.starts_with("elf.item.hair.");
    return Palette(hair ? 2 : (piece.region == "foot" ? 1 : 0))[static_cast<std::size_t>(piece.variant % 5)];
}

// A plain, case-sensitive substring test. A new catalogue name that happens to contain one of the
// words tested below changes the shape it gets.
bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// The side of a left/right piece: +1 her left, -1 her right, 0 both or none.
float SideOf(const std::string& objectName) {
    if (objectName.ends_with("Left")) return 1.0f;
    if (objectName.ends_with("Right")) return -1.0f;
    return 0.0f;
}

// The identity rotation; this glm constructor takes w first.
const glm::quat kNone(1.0f, 0.0f, 0.0f, 0.0f);

// A band of elliptic sections around a vertical axis, from y0 to y1 (an upward path).
void Band(MeshBuilder& b, const glm::vec3& centre, float y0, float y1, glm::vec2 r0, glm::vec2 r1, int sections,
          const glm::vec4& colour) {
    // Needs at least one section, since t divides by that count; 5 sections give 6 rings. The
    // heights y0 and y1 are absolute and centre.y is ignored, so callers that mean a height
    // relative to a joint must add the joint's y themselves.
    std::vector<glm::vec3> path;
    std::vector<glm::vec2> radii;
    for (int k = 0; k <= sections; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(sections);
        path.push_back({centre.x, y0 + (y1 - y0) * t, centre.z});
        radii.push_back(glm::mix(r0, r1, t));
    }
    b.Loft(path, radii, {1.0f, 0.0f, 0.0f}, 24, MeshBuilder::Solid(colour));
}

// A tube along a limb from `a` to `b`.
void Sleeve(MeshBuilder& m, const glm::vec3& a, const glm::vec3& b, float ra, float rb, const glm::vec4& colour) {
    // Three rings, the middle one halfway along with the mean radius: a short sleeve from 0.047 to
    // 0.04 has 0.0435 there.
    m.Loft({a, glm::mix(a, b, 0.5f), b}, {{ra, ra}, {(ra + rb) * 0.5f, (ra + rb) * 0.5f}, {rb, rb}},
           {1.0f, 0.0f, 0.0f}, 16, MeshBuilder::Solid(colour));
}

// A positive side picks the _L joints and anything else picks _R.
void Shoe(MeshBuilder& b, const Skeleton& rig, float side, bool boot, const glm::vec4& colour) {
    const std::string s = side > 0 ? "_L" : "_R";
    // The foot bone is aimed down and forward (+z) from the ankle. The lower leg is included so
    // that a boot's shaft can follow the shin.
    b.SetBones({rig.Segment("Foot" + s, rig.At("Foot" + s) + glm::vec3(0.0f, -0.05f, 0.12f)),
                rig.Segment("LowerLeg" + s, "Foot" + s)});
    const glm::vec3 foot = rig.At("Foot" + s);
    b.Ellipsoid(foot + glm::vec3(0.0f, -0.045f, 0.05f), {0.052f, 0.04f, 0.115f}, kNone, 16, 8, MeshBuilder::Solid(colour));
    // The shaft starts just below the ankle and ends 55% of the way up to the knee.
    if (boot) Sleeve(b, foot + glm::vec3(0.0f, -0.02f, 0.0f), glm::mix(foot, rig.At("LowerLeg" + s), 0.55f), 0.05f, 0.048f, colour);
}

// The bones are set for the torso first and again before each sleeve, so that the sleeves are
// weighted to the arm joints and not to the torso.
void Top(MeshBuilder& b, const Skeleton& rig, const ClothingGenerator::Piece& piece, const glm::vec4& colour) {
    b.SetBones({rig.Segment("Hips", "Spine"), rig.Segment("Spine", "Chest"), rig.Segment("Chest", "Neck")});
    const glm::vec3 chest = rig.At("Chest");
    const bool cropped = Has(piece.objectName, "SwimWear") || Has(piece.objectName, "SportsBra");
    const bool long_ = Has(piece.objectName, "Jacket") || Has(piece.objectName, "Hoodie");
    // Cropped wins over long. Apart from the cropped hem, these heights are fixed numbers and do
    // not follow the joints, so a change to Lumi's proportions in her model means adjusting them
    // here.
    const float bottom = cropped ? chest.y - 0.02f : (long_ ? 0.86f : 0.93f);
    // Long garments stand further off the body: the x radius at the hem is 0.152 + 0.018 = 0.170,
    // against 0.160 for a plain top.
    const float grow = long_ ? 0.018f : 0.008f;
    Band(b, chest, bottom, 1.31f, {0.152f + grow, 0.114f + grow}, {0.138f + grow, 0.086f + grow}, 5, colour);
    // Swimwear and sports bras end here, without sleeves.
    if (cropped) return;
    for (float side : {1.0f, -1.0f}) {
        const std::string s = side > 0 ? "_L" : "_R";
        b.SetBones({rig.Segment("UpperArm" + s, "LowerArm" + s), rig.Segment("LowerArm" + s, "Hand" + s)});
        const glm::vec3 shoulder = rig.At("UpperArm" + s);
        // Long sleeves reach the hand joint; short ones stop 60% of the way from shoulder to
        // elbow.
        const glm::vec3 end = long_ ? rig.At("Hand" + s) : glm::mix(shoulder, rig.At("LowerArm" + s), 0.6f);
        Sleeve(b, shoulder, end, 0.047f, long_ ? 0.034f : 0.04f, colour);
    }
}

void Bottom(MeshBuilder& b, const Skeleton& rig, const ClothingGenerator::Piece& piece, const glm::vec4& colour) {
    b.SetBones({rig.Segment("Hips", "Spine")});
    const glm::vec3 hips = rig.At("Hips");
    Band(b, hips, 0.80f, 0.99f, {0.152f, 0.112f}, {0.128f, 0.094f}, 3, colour);
    const bool shorts = Has(piece.objectName, "SwimWear");
    const bool capris = Has(piece.objectName, "Capris");
    for (float side : {1.0f, -1.0f}) {
        const std::string s = side > 0 ? "_L" : "_R";
        b.SetBones({rig.Segment("UpperLeg" + s, "LowerLeg" + s), rig.Segment("LowerLeg" + s, "Foot" + s)});
        const glm::vec3 hip = rig.At("UpperLeg" + s), knee = rig.At("LowerLeg" + s), ankle = rig.At("Foot" + s);
        // Swimwear is tested first and covers 30% of the thigh. Capris end 55% of the way from
        // knee to ankle, and other bottoms stop 0.04 above the ankle joint.
        const glm::vec3 end = shorts ? glm::mix(hip, knee, 0.3f) : (capris ? glm::mix(knee, ankle, 0.55f) : ankle + glm::vec3(0.0f, 0.04f, 0.0f));
        Sleeve(b, hip + glm::vec3(0.0f, 0.04f, 0.0f), end, 0.072f, shorts ? 0.068f : 0.046f, colour);
    }
}

// The whole style is weighted to the head joint, so a ponytail turns rigidly with the head and
// does not swing.
void Hair(MeshBuilder& b, const Skeleton& rig, const ClothingGenerator::Piece& piece, const glm::vec4& colour) {
    const glm::vec3 head = rig.At("Head");
    b.SetBones({rig.Segment("Head", head + glm::vec3(0.0f, 0.2f, 0.0f))});
    b.Ellipsoid(head + glm::vec3(0.0f, 0.13f, -0.012f), {0.118f, 0.112f, 0.124f}, kNone, 24, 12, MeshBuilder::Solid(colour));
    // This test reads the item id, whereas the clothing helpers look at the object name.
    if (Has(piece.itemId, "Ponytail")) {
        const glm::vec3 root = head + glm::vec3(0.0f, 0.16f, -0.12f);
        // The last radius is zero, which draws the tail to a point.
        b.Loft({root, root + glm::vec3(0.0f, -0.06f, -0.05f), root + glm::vec3(0.0f, -0.16f, -0.06f)},
               {{0.035f, 0.035f}, {0.03f, 0.03f}, {0.0f, 0.0f}}, {1.0f, 0.0f, 0.0f}, 12, MeshBuilder::Solid(colour));
    } else {
        // The head's y is added to both heights because Band takes them as absolute.
        Band(b, head + glm::vec3(0.0f, 0.0f, -0.02f), 0.04f + head.y, 0.13f + head.y, {0.128f, 0.13f}, {0.124f, 0.128f}, 3, colour);
    }
}

// The first matching word decides, so the order of the branches matters for a name that contains
// two of them. A name ending in neither Left nor Right uses the _L joints where a side is needed.
void Accessory(MeshBuilder& b, const Skeleton& rig, const ClothingGenerator::Piece& piece, const glm::vec4& colour) {
    const std::string& name = piece.objectName;
    const float side = SideOf(name);
    const std::string s = side >= 0 ? "_L" : "_R";
    const glm::vec3 head = rig.At("Head");
    const glm::vec4 gold = Srgb(222, 180, 80);
    if (Has(name, "Glasses")) {
        b.SetBones({rig.Segment("Head", head + glm::vec3(0.0f, 0.2f, 0.0f))});
        const glm::vec4 lens = Has(name, "Sun") ? Srgb(30, 30, 36) : colour;
        for (float x : {0.045f, -0.045f})
            b.Ellipsoid(head + glm::vec3(x, 0.10f, 0.118f), {0.03f, 0.022f, 0.006f}, kNone, 12, 6, MeshBuilder::Solid(lens));
        b.Ellipsoid(head + glm::vec3(0.0f, 0.105f, 0.12f), {0.02f, 0.004f, 0.004f}, kNone, 8, 4, MeshBuilder::Solid(lens));
    } else if (Has(name, "Earings")) {
        b.SetBones({rig.Segment("Ear" + s, rig.At("Ear" + s) + glm::vec3(0.0f, -0.03f, 0.0f))});
        // The side's sign moves the earring outward on either ear: +0.004 in x on her left, -0.004
        // on her right.
        b.Ellipsoid(rig.At("Ear" + s) + glm::vec3(0.004f * side, -0.03f, 0.0f), {0.008f, 0.012f, 0.008f}, kNone, 8, 6, MeshBuilder::Solid(gold));
    } else if (Has(name, "Headband")) {
        b.SetBones({rig.Segment("Head", head + glm::vec3(0.0f, 0.2f, 0.0f))});
        Band(b, head, head.y + 0.13f, head.y + 0.16f, {0.122f, 0.128f}, {0.118f, 0.124f}, 1, colour);
    } else if (Has(name, "Necklace")) {
        b.SetBones({rig.Segment("Chest", "Neck")});
        Band(b, rig.At("Neck"), rig.At("Neck").y - 0.03f, rig.At("Neck").y - 0.015f, {0.07f, 0.06f}, {0.062f, 0.056f}, 1, gold);
    } else if (Has(name, "Harness")) {
        b.SetBones({rig.Segment("Spine", "Chest"), rig.Segment("Chest", "Neck")});
        // Wide enough to lie over a plain top: halfway up that top, at y 1.12, its x radius is
        // 0.153, and the harness has 0.162.
        Band(b, rig.At("Chest"), 1.12f, 1.16f, {0.162f, 0.122f}, {0.162f, 0.12f}, 1, Srgb(110, 70, 40));
    } else if (Has(name, "Belt")) {
        b.SetBones({rig.Segment("Hips", "Spine")});
        // Lies outside the bottoms' waistband, whose x radius has narrowed to about 0.133 at y
        // 0.95, against 0.16 here.
        Band(b, rig.At("Hips"), 0.95f, 0.99f, {0.16f, 0.12f}, {0.158f, 0.118f}, 1, Srgb(110, 70, 40));
    } else if (Has(name, "HipPlates")) {
        b.SetBones({rig.Segment("Hips", "Spine")});
        for (float x : {0.13f, -0.13f})
            b.Ellipsoid(rig.At("Hips") + glm::vec3(x, -0.02f, 0.0f), {0.03f, 0.09f, 0.08f}, kNone, 12, 8, MeshBuilder::Solid(Srgb(170, 170, 180)));
    } else if (Has(name, "Tights")) {
        for (float legSide : {1.0f, -1.0f}) {
            const std::string l = legSide > 0 ? "_L" : "_R";
            b.SetBones({rig.Segment("UpperLeg" + l, "LowerLeg" + l), rig.Segment("LowerLeg" + l, "Foot" + l)});
            // Slightly thinner than a trouser leg, 0.066 against 0.072 at the top, so that tights
            // lie beneath the trousers.
            Sleeve(b, rig.At("UpperLeg" + l), rig.At("Foot" + l), 0.066f, 0.04f, Srgb(60, 40, 50));
        }
    } else if (Has(name, "Thigh")) {
        b.SetBones({rig.Segment("UpperLeg" + s, "LowerLeg" + s)});
        const glm::vec3 hip = rig.At("UpperLeg" + s), knee = rig.At("LowerLeg" + s);
        Sleeve(b, glm::mix(hip, knee, 0.35f), glm::mix(hip, knee, 0.6f), 0.074f, 0.066f, Srgb(110, 70, 40));
    } else {  // bracelets and bracers, on the forearm
        // Also the fallback for an accessory whose name matches none of the words above.
        b.SetBones({rig.Segment("LowerArm" + s, "Hand" + s)});
        const glm::vec3 elbow = rig.At("LowerArm" + s), wrist = rig.At("Hand" + s);
        const bool bracer = Has(name, "Bracers");
        // Both kinds end at 95% of the forearm, short of the wrist joint. A bracer starts at 35%
        // and a bracelet at 80%.
        Sleeve(b, glm::mix(elbow, wrist, bracer ? 0.35f : 0.8f), glm::mix(elbow, wrist, 0.95f), 0.04f, 0.036f,
               bracer ? Srgb(110, 70, 40) : gold);
    }
}

engine::Mesh PieceMesh(const ClothingGenerator::Piece& piece, const Skeleton& rig) {
    MeshBuilder b(piece.morphId);
    const glm::vec4 colour = ColourOf(piece);
    // Skips the nine characters of "elf.item." and reads up to the next dot, so
    // elf.item.clothes.Hoodie gives "clothes". An id shorter than nine characters makes substr
    // throw std::out_of_range.
    const std::string kind = piece.itemId.substr(9, piece.itemId.find('.', 9) - 9);
    // The accessory words are tested before the clothes kind, so a harness filed under clothes is
    // drawn as a harness and not as a top. A kind that matches nothing here is drawn as a bottom.
    if (kind == "shoes")
        Shoe(b, rig, SideOf(piece.objectName), Has(piece.objectName, "Boots"), colour);
    else if (kind == "hair")
        Hair(b, rig, piece, colour);
    else if (kind == "accessori" || Has(piece.objectName, "Headband") || Has(piece.objectName, "Harness") ||
             Has(piece.objectName, "Belt") || Has(piece.objectName, "Tights") || Has(piece.objectName, "HipPlates"))
        Accessory(b, rig, piece, colour);
    else if (kind == "clothes")
        Top(b, rig, piece, colour);
    else
        Bottom(b, rig, piece, colour);
    return b.Finish();
}

}  // namespace

// Groups consecutive items of the same folder and keeps their order, on which the variant numbers
// and so the colours depend. Inserting a piece in the middle of a folder recolours the ones after
// it.
std::vector<ClothingGenerator::Folder> ClothingGenerator::FoldersOf(const nlohmann::json& catalogue) {
    std::vector<Folder> folders;
    try {
        for (const auto& item : catalogue.at("items")) {
            const std::string folderName = item.at("folder");
            // A folder's items must stand together: A, A, B is accepted, while A, B, A throws. A
            // second run of A would otherwise become a separate model and overwrite the first
            // one's files.
            if (folders.empty() || folders.back().name != folderName) {
                for (const Folder& f : folders)
                    if (f.name == folderName)
                        throw std::runtime_error("the folder " + folderName + " is not listed in one run");
                folders.push_back({folderName, {}});
            }
            // Taken after the push_back, which may move the vector's elements, and used for this
            // item alone.
            Folder& folder = folders.back();
            for (const auto& piece : item.at("pieces")) {
                // Counts over the whole folder and not per item: if the first item has two pieces,
                // the next item's first piece is variant 2.
                const int variant = static_cast<int>(folder.pieces.size());
                folder.pieces.push_back({item.at("id"), piece.at("object"), piece.at("morph"), item.at("region"), variant});
            }
        }
    } catch (const nlohmann::json::exception& e) {
        // Missing keys and wrong types surface as json exceptions and are rethrown as the promised
        // runtime_error. The split-folder error above is not a json exception and passes through
        // unchanged.
        throw std::runtime_error(std::string("wardrobe/catalogue.json: ") + e.what());
    }
    return folders;
}

// Copies the joints of Lumi's first skin, then adds the pieces. Other nodes of her model are left
// out, and only name, translation and rotation are carried over.
ContentModel ClothingGenerator::Build(const Folder& folder, const engine::GltfModel& lumi) {
    if (lumi.skins().empty()) throw std::runtime_error("Lumi's model has no skin");
    const auto& skin = lumi.skins().front();
    ContentModel model;
    Skeleton rig;
    const int armature = model.AddNode("Armature", -1);
    std::map<int, int> copied;  // Lumi's node -> ours
    for (std::size_t j = 0; j < skin.joints.size(); ++j) {
        const int source = skin.joints[j];
        const auto& node = lumi.nodes()[static_cast<std::size_t>(source)];
        // A joint whose parent has not been copied yet hangs from Armature. That is right for the
        // root, but it means the skin must list parents before their children for the tree to keep
        // its shape.
        auto parent = copied.find(node.parent);
        const int ours = model.AddNode(node.name, parent == copied.end() ? armature : parent->second, node.translation);
        model.nodes[static_cast<std::size_t>(ours)].rotation = node.rotation;
        copied[source] = ours;
        // The joint list, the matrices and the rig's index are filled in step, so number j means
        // the same joint in all three.
        model.joints.push_back(ours);
        model.inverseBindMatrices.push_back(skin.inverseBindMatrices[j]);
        rig.index[node.name] = static_cast<std::uint32_t>(j);
        // Inverting the inverse bind matrix gives the joint's bind transform, whose fourth column
        // is its position: an inverse that shifts by (0, -1.2, 0) yields (0, 1.2, 0).
        rig.world[node.name] = glm::vec3(glm::inverse(skin.inverseBindMatrices[j])[3]);
    }
    for (const Piece& piece : folder.pieces) {
        model.meshes.push_back(PieceMesh(piece, rig));
        // The piece is a root node beside the armature and needs no transform: glTF places a
        // skinned mesh by its joints and ignores the node's own transform.
        const int node = model.AddNode(piece.objectName, -1);
        // The mesh was pushed just above, so its index is the last one.
        model.nodes[static_cast<std::size_t>(node)].mesh = static_cast<int>(model.meshes.size()) - 1;
        model.nodes[static_cast<std::size_t>(node)].skinned = true;
    }
    return model;
}

std::vector<std::filesystem::path> ClothingGenerator::WriteAll(const nlohmann::json& catalogue,
                                                               const engine::GltfModel& lumi,
                                                               const std::filesystem::path& output) {
    std::filesystem::create_directories(output / "wardrobe");
    std::vector<std::filesystem::path> files;
    // The whole catalogue is grouped before the first model is written, so a malformed entry stops
    // the run without leaving some folders new and others old.
    for (const Folder& folder : FoldersOf(catalogue)) {
        const std::filesystem::path gltf = std::filesystem::path("wardrobe") / (folder.name + ".gltf");
        GltfWriter::Write(Build(folder, lumi), output / gltf);
        // The returned paths stay relative to the output folder; callers put the folder in front
        // themselves.
        files.push_back(gltf);
        files.push_back(std::filesystem::path("wardrobe") / (folder.name + ".bin"));
    }
    return files;
}

std::vector<std::filesystem::path> ClothingGenerator::WriteAll(const std::filesystem::path& input,
                                                               const std::filesystem::path& output) {
    const std::filesystem::path file = input / "wardrobe/catalogue.json";
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file.string() + ": cannot be read");
    nlohmann::json catalogue;
    try {
        catalogue = nlohmann::json::parse(in);
    } catch (const nlohmann::json::exception& e) {
        // The parser's message does not know the file, so its path is added here.
        throw std::runtime_error(file.string() + ": " + e.what());
    }
    // Lumi's model must already exist under input, because her joints are read back from it and
    // not generated here.
    const engine::GltfModel lumi = engine::GltfModel::LoadFile(input / "models/lumi.gltf");
    return WriteAll(catalogue, lumi, output);
}

}  // namespace lumi::contentgen
