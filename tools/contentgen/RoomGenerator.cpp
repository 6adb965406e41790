/*
 * Builds the house and the menu backdrop as content models, and the JSON layout that describes the
 * same house to the program. Tables such as Furniture(), Toys() and the room bounds feed both the
 * house model and its layout, so the two agree on names and positions; other numbers are typed in
 * twice and must be kept in step by hand. A part is shaped in a MeshBuilder around its own origin,
 * finished, appended to the model's meshes and tied to a node by index, and that node carries its
 * place in the room. Animation channels find their nodes by name, so they are made after the nodes
 * they turn.
 */
#include "RoomGenerator.h"

#include "HouseEventsGenerator.h"
#include "MeshBuilder.h"
#include "TextureGenerator.h"

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace lumi::contentgen {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The identity rotation: glm's constructor takes w first, then x, y and z.
const glm::quat kNone(1.0f, 0.0f, 0.0f, 0.0f);

// The room: 10 x 8 m, walls 2.6 m high.
constexpr float kMinX = -5.0f, kMaxX = 5.0f, kMinZ = -4.0f, kMaxZ = 4.0f, kWallHeight = 2.6f, kWallThickness = 0.2f;

const glm::vec4 kWood = Srgb(176, 122, 78);
const glm::vec4 kWoodLight = Srgb(198, 146, 96);
const glm::vec4 kWoodDark = Srgb(120, 78, 48);
const glm::vec4 kWall = Srgb(242, 224, 194);
const glm::vec4 kWallTrim = Srgb(160, 104, 62);
const glm::vec4 kSofa = Srgb(214, 118, 70);
const glm::vec4 kCushion = Srgb(240, 196, 120);
const glm::vec4 kBlanket = Srgb(196, 72, 64);
const glm::vec4 kSheet = Srgb(246, 238, 226);
const glm::vec4 kLeaf = Srgb(82, 150, 70);
const glm::vec4 kLeafDark = Srgb(52, 112, 56);
const glm::vec4 kPot = Srgb(196, 104, 62);
const glm::vec4 kGlass = Srgb(168, 212, 236);
const glm::vec4 kRed = Srgb(214, 44, 40);
const glm::vec4 kGoldBug = Srgb(240, 190, 50);
const glm::vec4 kBlack = Srgb(30, 26, 24);
const glm::vec4 kCat = Srgb(226, 140, 70);
const glm::vec4 kCatLight = Srgb(246, 214, 176);
// The one colour here with an alpha below 1; the others take Srgb's default of 1.
const glm::vec4 kRing = Srgb(255, 226, 140, 0.8f);

// A box in room coordinates. The builders see just the half extents and work around the box's own
// centre, so local y runs from -halfExtents.y at the floor to +halfExtents.y at the top, and the
// node adds the centre back.
struct Placement {
    std::string name;
    glm::vec3 center{0.0f};
    glm::vec3 halfExtents{0.5f};
    // In radians, turned about the vertical axis by House() and written to the layout as it is.
    float yaw = 0.0f;
};

// Furniture: also obstacles for walking, so their boxes are their footprint.
const std::vector<Placement>& Furniture() {
    // Each centre's y equals the half height, which stands the piece on the floor at y = 0: the
    // table has 0.40 for both and reaches from 0 to 0.80 m. Each name needs an entry in
    // Builders(), and must match its key in Remarks() if it is to have any.
    static const std::vector<Placement> list = {
        {"Table", {0.0f, 0.40f, 0.0f}, {1.20f, 0.40f, 0.60f}, 0.0f},
        {"Sofa", {-3.2f, 0.45f, 2.6f}, {1.20f, 0.45f, 0.50f}, 0.0f},
        {"Bed", {3.2f, 0.30f, 2.4f}, {1.00f, 0.30f, 1.20f}, 0.0f},
        {"Bookshelf", {-4.4f, 1.00f, -1.5f}, {0.30f, 1.00f, 0.90f}, 0.0f},
        {"Wardrobe", {3.9f, 1.10f, -3.2f}, {0.80f, 1.10f, 0.40f}, 0.0f},
        {"Plant_1", {-4.4f, 0.45f, 3.4f}, {0.30f, 0.45f, 0.30f}, 0.0f},
        {"Plant_2", {4.4f, 0.45f, 0.2f}, {0.30f, 0.45f, 0.30f}, 0.0f},
        {"Plant_3", {-2.8f, 0.35f, -3.5f}, {0.25f, 0.35f, 0.25f}, 0.0f},
    };
    return list;
}

// A named point for the layout. Anchors() writes the yaw, in radians, when it is not 0.
struct Anchor {
    std::string name;
    glm::vec3 position;
    float yaw = 0.0f;
};

// Rounds to three decimals in double, so the float 0.4f is written as 0.4 and not as
// 0.4000000059604645. Detail below a millimetre is lost.
nlohmann::ordered_json Vec(const glm::vec3& v) {
    auto round = [](float x) { return std::round(static_cast<double>(x) * 1000.0) / 1000.0; };
    return {round(v.x), round(v.y), round(v.z)};
}
// Keeps the order of the list. A yaw of exactly 0 is left out of the entry, so a reader of the
// layout has to take a missing yaw as 0.
nlohmann::ordered_json Anchors(const std::vector<Anchor>& anchors) {
    auto list = nlohmann::ordered_json::array();
    for (const Anchor& a : anchors) {
        nlohmann::ordered_json entry = {{"name", a.name}, {"position", Vec(a.position)}};
        if (a.yaw != 0.0f) entry["yaw"] = std::round(a.yaw * 1000.0) / 1000.0;
        list.push_back(entry);
    }
    return list;
}

// The outer faces lie on the room's bounds and the thickness goes inwards: the north wall's centre
// is at z = 4 - 0.1 = 3.9, so it fills z from 3.8 to 4.0. The walls run the full length of their
// sides and overlap in the corners, which leaves no gap there.
std::vector<Placement> Walls() {
    const float t = kWallThickness * 0.5f, h = kWallHeight * 0.5f;
    const float mx = (kMinX + kMaxX) * 0.5f, mz = (kMinZ + kMaxZ) * 0.5f;
    const float hx = (kMaxX - kMinX) * 0.5f, hz = (kMaxZ - kMinZ) * 0.5f;
    return {{"WallNorth", {mx, h, kMaxZ - t}, {hx, h, t}, 0.0f},
            {"WallSouth", {mx, h, kMinZ + t}, {hx, h, t}, 0.0f},
            {"WallEast", {kMaxX - t, h, mz}, {t, h, hz}, 0.0f},
            {"WallWest", {kMinX + t, h, mz}, {t, h, hz}, 0.0f}};
}

using Build = std::function<void(MeshBuilder&, const glm::vec3& half)>;

void Cylinder(MeshBuilder& b, const glm::vec3& bottom, float height, float radius, const glm::vec4& color,
              int segments = 10) {
    b.Loft({bottom, bottom + glm::vec3(0.0f, 0.001f, 0.0f), bottom + glm::vec3(0.0f, height - 0.001f, 0.0f),
            bottom + glm::vec3(0.0f, height, 0.0f)},
           {{0.0f, 0.0f}, {radius, radius}, {radius, radius}, {0.0f, 0.0f}}, {1.0f, 0.0f, 0.0f}, segments,
           MeshBuilder::Solid(color));
}

// The pot has a fixed size and stands at the bottom of the box; half.y sets the pot's floor and
// the length of the leaves. half.x and half.z are not used, so they shape the footprint in the
// layout but not the mesh.
void Plant(MeshBuilder& b, const glm::vec3& half) {
    const float bottom = -half.y;
    // The path climbs to the rim at 0.32 and then drops back to radius 0 at 0.28, so the top
    // closes as a shallow hollow inside the rim instead of a flat lid.
    b.Loft({{0, bottom, 0},
            {0, bottom + 0.001f, 0},
            {0, bottom + 0.3f, 0},
            {0, bottom + 0.32f, 0},
            {0, bottom + 0.28f, 0}},
           {{0, 0}, {0.13f, 0.13f}, {0.18f, 0.18f}, {0.2f, 0.2f}, {0.0f, 0.0f}}, {1, 0, 0}, 14,
           MeshBuilder::Solid(kPot));
    const int leaves = 7;
    for (int i = 0; i < leaves; ++i) {
        const float a = 2.0f * kPi * static_cast<float>(i) / leaves;
        // The tilt cycles through 0.5, 0.65 and 0.8 radians, so that neighbouring leaves do not
        // stand at the same angle.
        const float lean = 0.5f + 0.15f * static_cast<float>(i % 3);
        // The right-hand factor acts first: the leaf leans over about X, then the lean is turned
        // to its place around the pot.
        const glm::quat q = glm::angleAxis(a, glm::vec3(0, 1, 0)) * glm::angleAxis(lean, glm::vec3(1, 0, 0));
        const float length = half.y * 0.75f;
        // An ellipsoid is placed by its centre, so the centre is moved one half-length along the
        // tilted axis. That keeps the lower tip in the pot, 0.3 above its base, whatever the lean.
        b.Ellipsoid(glm::vec3(0, bottom + 0.3f, 0) + q * glm::vec3(0, length, 0), {0.07f, length, 0.02f}, q, 8, 6,
                    MeshBuilder::Solid(i % 2 ? kLeaf : kLeafDark));
    }
}

// Keyed by the names in Furniture(). Each function gets the piece's half extents and builds around
// the origin; the node made in House() moves the result into the room.
const std::map<std::string, Build>& Builders() {
    static const std::map<std::string, Build> builders = {
        {"Table",
         [](MeshBuilder& b, const glm::vec3& h) {
             // The top is 6 cm thick and ends exactly at h.y. The legs start at -h.y and are 2 *
             // h.y - 0.06 long, so they meet its underside: with h.y = 0.40 they are 0.74 m long.
             b.Box({0, h.y - 0.03f, 0}, {h.x, 0.03f, h.z}, kNone, kWoodLight);
             for (float x : {-1.0f, 1.0f})
                 for (float z : {-1.0f, 1.0f})
                     Cylinder(b, {x * (h.x - 0.08f), -h.y, z * (h.z - 0.08f)}, 2.0f * h.y - 0.06f, 0.04f, kWood);
             // A bowl of fruit.
             b.Loft({{0, h.y, 0}, {0, h.y + 0.001f, 0}, {0, h.y + 0.09f, 0}, {0, h.y + 0.07f, 0}},
                    {{0, 0}, {0.08f, 0.08f}, {0.15f, 0.15f}, {0.0f, 0.0f}}, {1, 0, 0}, 14, MeshBuilder::Solid(kGlass));
             b.Ellipsoid({0.04f, h.y + 0.1f, 0.0f}, glm::vec3(0.045f), kNone, 10, 6, MeshBuilder::Solid(kRed));
             b.Ellipsoid({-0.05f, h.y + 0.1f, 0.03f}, glm::vec3(0.045f), kNone, 10, 6,
                         MeshBuilder::Solid(Srgb(240, 170, 40)));
         }},
        {"Sofa",
         [](MeshBuilder& b, const glm::vec3& h) {
             // Heights are counted up from the floor at -h.y: the base fills 0.05 to 0.45 m. The
             // back is at +Z, so the seat faces -Z, into the room.
             b.Box({0, -h.y + 0.25f, 0}, {h.x, 0.2f, h.z}, kNone, kSofa);              // base
             b.Box({0, 0.15f, h.z - 0.12f}, {h.x, h.y - 0.15f, 0.12f}, kNone, kSofa);  // back
             for (float x : {-1.0f, 1.0f})
                 b.Box({x * (h.x - 0.1f), -0.05f, 0}, {0.1f, 0.25f, h.z}, kNone, kSofa);  // arms
             for (float x : {-0.5f, 0.5f}) {
                 // The seat cushion is centred 0.5 m above the floor and is 0.08 in half height,
                 // so its underside at 0.42 sinks 3 cm into the base and no gap shows.
                 b.Ellipsoid({x * h.x, -h.y + 0.5f, -0.05f}, {h.x * 0.45f, 0.08f, h.z * 0.8f}, kNone, 14, 6,
                             MeshBuilder::Solid(kCushion));
                 b.Ellipsoid({x * h.x, 0.2f, h.z - 0.28f}, {h.x * 0.4f, 0.2f, 0.07f}, kNone, 14, 6,
                             MeshBuilder::Solid(kCushion));
             }
         }},
        {"Bed",
         [](MeshBuilder& b, const glm::vec3& h) {
             // The frame is measured from the floor, but the mattress, blanket and pillow above it
             // are at fixed heights from the box's centre. They fit a half height of 0.30: the
             // frame ends at -0.06 and the mattress starts at -0.07. Another half height needs new
             // numbers here.
             b.Box({0, -h.y + 0.12f, 0}, {h.x, 0.12f, h.z}, kNone, kWood);
             b.Box({0, 0.05f, 0}, {h.x - 0.05f, 0.12f, h.z - 0.05f}, kNone, kSheet);
             b.Box({0, 0.18f, -0.25f}, {h.x - 0.02f, 0.03f, h.z - 0.35f}, kNone, kBlanket);
             // The headboard stands on the floor and rises to 0.80 above the centre, well past the
             // box's top at 0.30. The layout's half extents do not cover that part.
             b.Box({0, 0.25f, h.z - 0.05f}, {h.x, 0.55f, 0.05f}, kNone, kWoodDark);  // headboard
             // The pillow begins at z = h.z - 0.55, just past the blanket's edge at h.z - 0.60, so
             // the two do not cut into each other.
             b.Ellipsoid({0, 0.24f, h.z - 0.35f}, {0.45f, 0.08f, 0.2f}, kNone, 16, 6, MeshBuilder::Solid(kSheet));
         }},
        {"Bookshelf",
         [](MeshBuilder& b, const glm::vec3& h) {
             // The back panel is on the -X side, next to the west wall, so the shelves open
             // towards +X.
             b.Box({-h.x + 0.02f, 0, 0}, {0.02f, h.y, h.z}, kNone, kWoodDark);
             for (float z : {-1.0f, 1.0f}) b.Box({0, 0, z * (h.z - 0.02f)}, {h.x, h.y, 0.02f}, kNone, kWood);
             const glm::vec4 books[] = {kRed, Srgb(60, 110, 170), Srgb(230, 180, 60), Srgb(90, 150, 90),
                                        Srgb(150, 80, 140)};
             for (int shelf = 0; shelf < 4; ++shelf) {
                 // Four boards split the full height evenly. With h.y = 1 they are 0.5 m apart, at
                 // -0.98, -0.48, 0.02 and 0.52; the board that closes the top is added after the
                 // loop.
                 const float y = -h.y + 0.02f + static_cast<float>(shelf) * (2.0f * h.y / 4.0f);
                 b.Box({0, y, 0}, {h.x, 0.02f, h.z}, kNone, kWood);
                 for (int k = 0; k < 6; ++k) {
                     const float z = -h.z + 0.12f + static_cast<float>(k) * 0.26f;
                     // This is a half height: 0.16, 0.19 or 0.22. The tallest book ends 0.46 above
                     // its board's centre, and the next board's underside is at 0.48, so taller
                     // books or closer shelves would touch. Adding the shelf number shifts heights
                     // and colours from one row to the next.
                     const float tall = 0.16f + 0.03f * static_cast<float>((k + shelf) % 3);
                     b.Box({0.02f, y + 0.02f + tall, z}, {h.x * 0.7f, tall, 0.06f}, kNone, books[(k + shelf) % 5]);
                 }
             }
             b.Box({0, h.y - 0.02f, 0}, {h.x, 0.02f, h.z}, kNone, kWood);
         }},
        {"Wardrobe",
         [](MeshBuilder& b, const glm::vec3& h) {
             b.Box({0, 0, 0}, h, kNone, kWood);
             for (float x : {-0.5f, 0.5f}) {
                 b.Box({x * h.x, 0.05f, -h.z - 0.01f}, {h.x * 0.46f, h.y * 0.88f, 0.015f}, kNone, kWoodLight);
                 b.Ellipsoid({x * 0.15f, 0.05f, -h.z - 0.04f}, glm::vec3(0.025f), kNone, 8, 5,
                             MeshBuilder::Solid(kCushion));
             }
         }},
        {"Plant_1", Plant},
        {"Plant_2", Plant},
        {"Plant_3", Plant},
    };
    return builders;
}

// The planks' top faces lie at y = 0, the floor height given in the layout.
void Floor(MeshBuilder& b) {
    // Planks across the room, a little lighter and darker in turn, and a round rug.
    const int planks = 10;
    // 8 m over 10 planks is 0.8 m each. Taking 0.004 off both sides of a plank leaves a visible
    // joint of 8 mm.
    const float width = (kMaxZ - kMinZ) / planks;
    for (int i = 0; i < planks; ++i)
        b.Box({0.0f, -0.05f, kMinZ + width * (static_cast<float>(i) + 0.5f)},
              {(kMaxX - kMinX) * 0.5f, 0.05f, width * 0.5f - 0.004f}, kNone, i % 2 ? kWood : kWoodLight);
    // The rug is two very flat ellipsoids sunk halfway into the floor. The inner one is centred 4
    // mm higher, so in the middle it reaches 12 mm against 8 mm and its colour shows on top.
    b.Ellipsoid({0.0f, 0.0f, 0.0f}, {2.2f, 0.008f, 1.6f}, kNone, 32, 4, MeshBuilder::Solid(Srgb(196, 90, 80)));
    b.Ellipsoid({0.0f, 0.004f, 0.0f}, {1.7f, 0.008f, 1.2f}, kNone, 32, 4, MeshBuilder::Solid(Srgb(236, 196, 120)));
}

// Works in the wall's own coordinates, with the origin at the centre of its box; House() puts the
// node at wall.center. Which side faces the room is worked out from the box alone, so one function
// serves all four walls.
void Wall(MeshBuilder& b, const Placement& wall) {
    b.Box({0, 0, 0}, wall.halfExtents, kNone, kWall);
    // Skirting and a window on the long walls, on their inner face.
    const bool alongX = wall.halfExtents.x > wall.halfExtents.z;
    // The inner side is the one towards the room's centre at the origin: the north wall has z =
    // 3.9, so its inward direction is -Z. This relies on the room's bounds lying on both sides of
    // 0.
    const glm::vec3 inward =
        alongX ? glm::vec3(0, 0, wall.center.z > 0 ? -1.0f : 1.0f) : glm::vec3(wall.center.x > 0 ? -1.0f : 1.0f, 0, 0);
    const float depth = alongX ? wall.halfExtents.z : wall.halfExtents.x;
    const glm::vec3 trim =
        alongX ? glm::vec3(wall.halfExtents.x, 0.06f, 0.02f) : glm::vec3(0.02f, 0.06f, wall.halfExtents.z);
    // A box pushed out by its own half depth just touches the wall's face. The skirting covers the
    // lowest 12 cm.
    b.Box(inward * (depth + 0.02f) + glm::vec3(0, -wall.halfExtents.y + 0.06f, 0), trim, kNone, kWallTrim);
    if (alongX) {
        // The pane is laid on the wall, with no opening behind it. It is 1.4 m wide and 1 m high,
        // and 0.25 above the wall's centre at 1.3 puts it from 1.05 to 2.05 m above the floor.
        b.Box(inward * (depth + 0.01f) + glm::vec3(1.0f, 0.25f, 0), {0.7f, 0.5f, 0.01f}, kNone, kGlass);
        b.Box(inward * (depth + 0.03f) + glm::vec3(1.0f, -0.27f, 0), {0.8f, 0.04f, 0.05f}, kNone, kWallTrim);
        // The middle bar reaches 3.5 cm out from the wall and the pane 2 cm, so the bar stands in
        // front of the glass.
        b.Box(inward * (depth + 0.02f) + glm::vec3(1.0f, 0.25f, 0), {0.03f, 0.5f, 0.015f}, kNone, kWallTrim);
    }
}

// The box's mesh goes on the node made by the caller. The doll gets a child node of its own, so it
// can be moved without the box.
void JackInTheBox(ContentModel& model, int parent) {
    MeshBuilder box("JackInTheBox");
    box.Box({0, 0.15f, 0}, glm::vec3(0.15f), kNone, kRed);
    box.Box({0, 0.30f, 0}, {0.16f, 0.01f, 0.16f}, kNone, kGoldBug);
    box.Loft({{0.15f, 0.15f, 0}, {0.22f, 0.15f, 0}, {0.22f, 0.23f, 0}}, {{0.01f, 0.01f}, {0.01f, 0.01f}, {0.0f, 0.0f}},
             {0, 0, 1}, 6, MeshBuilder::Solid(kWoodDark));
    model.meshes.push_back(box.Finish());
    // The mesh just appended is the last one, so its index is the size less one. Nothing may be
    // appended between the two statements.
    model.nodes[static_cast<std::size_t>(parent)].mesh = static_cast<int>(model.meshes.size()) - 1;

    MeshBuilder doll("JackInTheBoxDoll");
    std::vector<glm::vec3> spring;
    std::vector<glm::vec2> radii;
    // 25 points at steps of 0.8 radians make about three turns, rising from 0.01 to 0.202. The
    // first and last radius are 0 to close the wire, and the top end reaches past the bottom of
    // the head at 0.19.
    for (int i = 0; i <= 24; ++i) {
        const float a = static_cast<float>(i) * 0.8f;
        spring.push_back({0.04f * std::cos(a), 0.01f + 0.008f * static_cast<float>(i), 0.04f * std::sin(a)});
        radii.push_back(i == 0 || i == 24 ? glm::vec2(0.0f) : glm::vec2(0.008f));
    }
    doll.Loft(spring, radii, {0, 1, 0}, 6, MeshBuilder::Solid(Srgb(200, 200, 210)));
    doll.Ellipsoid({0, 0.26f, 0}, glm::vec3(0.07f), kNone, 14, 10, MeshBuilder::Solid(Srgb(250, 214, 184)));
    doll.Ellipsoid({0, 0.255f, 0.068f}, glm::vec3(0.015f), kNone, 8, 6, MeshBuilder::Solid(kRed));
    doll.Loft({{0, 0.31f, 0}, {0, 0.32f, 0}, {0.02f, 0.42f, 0}}, {{0.0f, 0.0f}, {0.06f, 0.06f}, {0.0f, 0.0f}},
              {1, 0, 0}, 12, MeshBuilder::Solid(Srgb(60, 110, 200)));
    model.meshes.push_back(doll.Finish());
    // The name and the offset of 0.12 are typed in again as the child entry in HouseLayout(), so
    // change both together.
    const int node = model.AddNode("JackInTheBoxDoll", parent, {0.0f, 0.12f, 0.0f});
    model.nodes[static_cast<std::size_t>(node)].mesh = static_cast<int>(model.meshes.size()) - 1;
}

// Call this once the builder holds all its surfaces, as it finishes the mesh. `at` is relative to
// the parent, with -1 for a node at the top level, and is also the point the mesh turns about. The
// result is the node's index, which callers use to set its rotation.
int AddMeshNode(ContentModel& model, const std::string& name, int parent, const glm::vec3& at, MeshBuilder& b) {
    model.meshes.push_back(b.Finish());
    const int node = model.AddNode(name, parent, at);
    // The node is reached by index, because a reference into the vector would not survive a later
    // AddNode that makes it grow.
    model.nodes[static_cast<std::size_t>(node)].mesh = static_cast<int>(model.meshes.size()) - 1;
    return node;
}

// A ladybug: a domed shell with spots, a head, and two wing cases that open to fly.
void LadyBug(ContentModel& model, int parent, const std::string& name, const glm::vec4& shell) {
    // The body goes on the caller's node, and the wing cases become children named after it.
    // HouseAnimations() looks for those names, so `name` has to match the ones listed there.
    MeshBuilder body(name);
    body.Ellipsoid({0, 0.015f, -0.005f}, {0.03f, 0.02f, 0.036f}, kNone, 10, 6, MeshBuilder::Solid(kBlack));
    body.Ellipsoid({0, 0.016f, 0.035f}, {0.016f, 0.013f, 0.014f}, kNone, 8, 5, MeshBuilder::Solid(kBlack));
    model.meshes.push_back(body.Finish());
    model.nodes[static_cast<std::size_t>(parent)].mesh = static_cast<int>(model.meshes.size()) - 1;
    for (float side : {1.0f, -1.0f}) {
        // Left is +X. The case is built off to one side of its node, which sits on the body's
        // middle line, so turning the node swings the case open about that line.
        MeshBuilder wing(name + (side > 0 ? "_WingL" : "_WingR"));
        wing.Ellipsoid({0.016f * side, 0.0f, -0.01f}, {0.018f, 0.012f, 0.038f}, kNone, 10, 6,
                       MeshBuilder::Solid(shell));
        // Three spots along the case, at z = -0.03, -0.01 and 0.01, with the middle one 6 mm
        // further out. They reach 0.014 up, just past the case's top at 0.012, so they show
        // through the shell.
        for (int k = 0; k < 3; ++k)
            wing.Ellipsoid(
                {(0.012f + 0.006f * static_cast<float>(k % 2)) * side, 0.011f, -0.03f + 0.02f * static_cast<float>(k)},
                {0.006f, 0.003f, 0.006f}, kNone, 6, 3, MeshBuilder::Solid(kBlack));
        AddMeshNode(model, name + (side > 0 ? "_WingL" : "_WingR"), parent, {0.0f, 0.022f, 0.0f}, wing);
    }
}

// The parts are siblings under the cat's node, which has no mesh itself. Turning the body
// therefore does not carry the head, tail or legs along, and a clip has to pose each of them.
// HouseAnimations() refers to the parts by these names.
void Cat(ContentModel& model, int cat) {
    MeshBuilder body("Cat_Body");
    body.Ellipsoid({0, 0.2f, 0}, {0.1f, 0.09f, 0.2f}, kNone, 16, 10,
                   [](float, float, const glm::vec3& p) { return p.y < 0.16f ? kCatLight : kCat; });
    AddMeshNode(model, "Cat_Body", cat, {0, 0, 0}, body);
    MeshBuilder head("Cat_Head");
    head.Ellipsoid({0, 0, 0}, {0.075f, 0.065f, 0.07f}, kNone, 14, 10, MeshBuilder::Solid(kCat));
    head.Ellipsoid({0, -0.02f, 0.06f}, {0.035f, 0.025f, 0.02f}, kNone, 8, 5, MeshBuilder::Solid(kCatLight));
    for (float side : {1.0f, -1.0f}) {
        head.Loft({{0.04f * side, 0.04f, 0}, {0.045f * side, 0.05f, 0}, {0.05f * side, 0.1f, -0.005f}},
                  {{0.0f, 0.0f}, {0.022f, 0.01f}, {0.0f, 0.0f}}, {1, 0, 0}, 6, MeshBuilder::Solid(kCat));
        head.Ellipsoid({0.028f * side, 0.012f, 0.062f}, {0.01f, 0.013f, 0.005f}, kNone, 6, 4,
                       MeshBuilder::Solid(kBlack));
    }
    AddMeshNode(model, "Cat_Head", cat, {0, 0.3f, 0.2f}, head);
    MeshBuilder tail("Cat_Tail");
    // The path starts at the tail's root, so the root stays in place when the node turns.
    tail.Loft({{0, 0, 0}, {0, 0.03f, -0.08f}, {0, 0.12f, -0.14f}, {0, 0.22f, -0.15f}, {0, 0.26f, -0.12f}},
              {{0.0f, 0.0f}, {0.022f, 0.022f}, {0.02f, 0.02f}, {0.018f, 0.018f}, {0.0f, 0.0f}}, {1, 0, 0}, 8,
              MeshBuilder::Solid(kCat));
    AddMeshNode(model, "Cat_Tail", cat, {0, 0.22f, -0.18f}, tail);
    // The positions are the hips, 0.16 m above the floor, and the legs reach 0.16 down from there
    // to y = 0. Front is +Z and left is +X.
    const std::pair<const char*, glm::vec3> legs[] = {{"Cat_Leg_FL", {0.055f, 0.16f, 0.13f}},
                                                      {"Cat_Leg_FR", {-0.055f, 0.16f, 0.13f}},
                                                      {"Cat_Leg_BL", {0.055f, 0.16f, -0.13f}},
                                                      {"Cat_Leg_BR", {-0.055f, 0.16f, -0.13f}}};
    for (const auto& [name, at] : legs) {
        MeshBuilder leg(name);
        leg.Loft({{0, 0.02f, 0}, {0, 0, 0}, {0, -0.14f, 0}, {0, -0.16f, 0.01f}},
                 {{0.0f, 0.0f}, {0.025f, 0.025f}, {0.02f, 0.02f}, {0.0f, 0.0f}}, {1, 0, 0}, 8,
                 MeshBuilder::Solid(kCatLight));
        AddMeshNode(model, name, cat, at, leg);
    }
}

// Samples `at` at `rate` keys a second into a rotation channel for the named node, which must
// already be in the model. The function is called here and not kept, so it may refer to the
// caller's local variables.
ContentModel::Channel Rotations(const ContentModel& model, const std::string& node, float length, float rate,
                                const std::function<glm::quat(float t)>& at) {
    ContentModel::Channel channel{model.NodeIndex(node), false, {}, {}};
    // The small allowance stops a rounding error such as 10.000001 from adding an eleventh step
    // right at the end. A clip of 3 s at 10 keys a second has 30 steps and 31 keys; there is
    // always at least one step.
    const int steps = std::max(1, static_cast<int>(std::ceil(length * rate - 1e-4f)));
    for (int i = 0; i <= steps; ++i) {
        // The last key is set to the exact length, so the clip does not end early or late when
        // length * rate is not a whole number.
        const float t = i == steps ? length : static_cast<float>(i) / rate;
        const glm::quat q = glm::normalize(at(t));
        channel.times.push_back(t);
        // Stored as x, y, z, w, the order glTF uses, and not the w-first order of glm's
        // constructor.
        channel.values.push_back({q.x, q.y, q.z, q.w});
    }
    return channel;
}

// Needs the ladybug and cat nodes in the model already. It makes two wing clips, which move both
// ladybugs, and four cat clips.
void HouseAnimations(ContentModel& model) {
    const glm::vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    for (const auto& [name, opens] : {std::pair<const char*, bool>{"TakeOff", true}, {"Landing", false}}) {
        const bool opening = opens;  // a lambda may not capture a structured binding (clang)
        ContentModel::Animation animation{name, {}};
        for (const char* bug : {"LadyBug", "GoldLadyBug"})
            for (float side : {1.0f, -1.0f})
                animation.channels.push_back(
                    Rotations(model, std::string(bug) + (side > 0 ? "_WingL" : "_WingR"), 0.5f, 20.0f, [=](float t) {
                        // Goes from 0 to 1 over the half second for TakeOff and from 1 to 0 for
                        // Landing, so one ends in the pose where the other begins.
                        const float open = opening ? t / 0.5f : 1.0f - t / 0.5f;
                        // `side` mirrors the outward swing of 0.9 radians for the right wing,
                        // while the tilt about X is the same for both. At open = 0 the result is
                        // the identity, the closed pose.
                        return glm::angleAxis(0.9f * open * side, z) * glm::angleAxis(-0.3f * open, x);
                    }));
        model.animations.push_back(animation);
    }
    // One clip for the cat. `pose` gives the rotation of a named part at time t, and is asked for
    // seven parts whether they move or not.
    struct CatClip {
        const char* name;
        float length;
        std::function<glm::quat(const std::string& part, float t)> pose;
    };
    const std::vector<CatClip> clips = {
        {"Arm_Cat|Walk_forward_IP", 1.0f,
         [=](const std::string& part, float t) {
             // One full sine wave in the 1 s clip, so the end meets the start and it can loop.
             // Legs on a diagonal swing together and the two pairs go opposite ways; the tail runs
             // 1 radian out of step, and the final return sways body and head together.
             const float s = std::sin(2.0f * kPi * t);
             if (part == "Cat_Leg_FL" || part == "Cat_Leg_BR") return glm::angleAxis(0.4f * s, x);
             if (part == "Cat_Leg_FR" || part == "Cat_Leg_BL") return glm::angleAxis(-0.4f * s, x);
             if (part == "Cat_Tail") return glm::angleAxis(0.25f * std::sin(2.0f * kPi * t + 1.0f), y);
             return glm::angleAxis(0.05f * s, y);
         }},
        {"Arm_Cat|Idle", 3.0f,
         [=](const std::string& part, float t) {
             // One full wave over the clip's 3 s, so this loops as well. If the length changes,
             // the 3.0 has to change with it.
             if (part == "Cat_Tail") return glm::angleAxis(0.4f * std::sin(2.0f * kPi * t / 3.0f), y);
             if (part == "Cat_Head") return glm::angleAxis(0.3f * std::sin(2.0f * kPi * t / 3.0f), y);
             return glm::quat(1, 0, 0, 0);
         }},
        {"Arm_Cat|Sit", 2.0f,
         [=](const std::string& part, float t) {
             // Rises to 1 in the first 0.8 s, holds until 1.6 s and is back at 0 at 2 s: t = 0.4
             // and t = 1.8 both give 0.5. The clip thus starts and ends standing.
             const float s = std::min(1.0f, t / 0.8f) * (1.0f - std::max(0.0f, (t - 1.6f) / 0.4f));
             if (part == "Cat_Body") return glm::angleAxis(-0.35f * s, x);
             if (part == "Cat_Leg_BL" || part == "Cat_Leg_BR") return glm::angleAxis(-1.2f * s, x);
             if (part == "Cat_Head") return glm::angleAxis(-0.2f * s, x);
             return glm::quat(1, 0, 0, 0);
         }},
        {"Arm_Cat|Stretch", 2.0f,
         [=](const std::string& part, float t) {
             // Half a sine wave over 2 s: 0 at the start, 1 after a second and 0 at the end, with
             // no hold in between.
             const float s = std::sin(kPi * t / 2.0f);
             if (part == "Cat_Body") return glm::angleAxis(0.25f * s, x);
             if (part == "Cat_Leg_FL" || part == "Cat_Leg_FR") return glm::angleAxis(-0.9f * s, x);
             if (part == "Cat_Tail") return glm::angleAxis(-0.6f * s, x);
             return glm::quat(1, 0, 0, 0);
         }},
    };
    // Parts that rest in a clip still get keys with the identity, so each cat clip sets the whole
    // cat. At 10 keys a second the walk has 11 keys per part and the idle 31.
    for (const CatClip& clip : clips) {
        ContentModel::Animation animation{clip.name, {}};
        for (const char* part :
             {"Cat_Body", "Cat_Head", "Cat_Tail", "Cat_Leg_FL", "Cat_Leg_FR", "Cat_Leg_BL", "Cat_Leg_BR"})
            animation.channels.push_back(
                Rotations(model, part, clip.length, 10.0f, [&](float t) { return clip.pose(part, t); }));
        model.animations.push_back(animation);
    }
}

// Toys, the cat and the ring under each camera view.
struct Toy {
    std::string name;
    glm::vec3 position;
    // In radians, like the yaw of the furniture.
    float yaw;
    // Goes into the layout; the model does not use it.
    const char* tag;
};
// A new toy needs a branch in both House() and HouseLayout(). House() builds any name it does not
// know as a cat, and HouseLayout() treats any it does not know as a ladybug template.
const std::vector<Toy>& Toys() {
    static const std::vector<Toy> toys = {
        {"JackInTheBox", {-0.9f, 0.0f, -3.0f}, 0.4f, "Toy"},
        {"LadyBug", {0.3f, 0.8f, 0.0f}, 0.4f, "LadyBug"},
        {"GoldLadyBug", {-4.4f, 2.0f, -1.2f}, 1.2f, "LadyBug"},
        {"Cat", {-1.8f, 0.0f, 1.6f}, 2.2f, "Cat"},
    };
    return toys;
}

// The names must begin with "CameraView_", as HouseLayout() cuts that off to get the short view
// name. The home view is not in this list; the layout adds it first by itself.
const std::vector<Anchor>& CameraViews() {
    static const std::vector<Anchor> views = {
        {"CameraView_Sofa", {-3.2f, 0.0f, 1.8f}},
        {"CameraView_Bed", {1.9f, 0.0f, 2.4f}},
        {"CameraView_Bookshelf", {-3.6f, 0.0f, -1.5f}},
        {"CameraView_Window", {1.0f, 0.0f, 3.2f}},
    };
    return views;
}

void Ring(MeshBuilder& b) {
    // A flat glowing ring on the floor.
    b.Grid(
        40, 8, true,
        [](float u, float v) {
            // A thin tube bent into a circle: u goes round the room's vertical axis and v round
            // the cross-section. v = 1 lands on the same points as v = 0, so the tube closes. It
            // is 6 cm wide with a mean radius of 0.45 and floats between 0.012 and 0.028 above the
            // floor.
            const float a = u * 2.0f * kPi, t = v * 2.0f * kPi;
            const float r = 0.45f + 0.03f * std::cos(t);
            return glm::vec3(r * std::cos(a), 0.02f + 0.008f * std::sin(t), r * std::sin(a));
        },
        MeshBuilder::Solid(kRing));
}

}  // namespace

// Order matters: the floor comes first because its mesh index is fixed, and the animations come
// last because they look up nodes by name.
ContentModel RoomGenerator::House() {
    ContentModel model;
    const int floor = model.AddNode("Floor", -1);
    MeshBuilder floorMesh("Floor");
    Floor(floorMesh);
    model.meshes.push_back(floorMesh.Finish());
    // back() is the floor's mesh just until the next one is appended, so the texture has to be set
    // here.
    model.meshes.back().baseColorTexture = TextureGenerator::Wood();
    // 0 holds because this is the first mesh put into the model. A mesh added before it would need
    // this index changed.
    model.nodes[static_cast<std::size_t>(floor)].mesh = 0;
    for (const Placement& wall : Walls()) {
        MeshBuilder b(wall.name);
        Wall(b, wall);
        AddMeshNode(model, wall.name, -1, wall.center, b);
    }
    for (const Placement& item : Furniture()) {
        MeshBuilder b(item.name);
        // at() throws std::out_of_range when a piece of furniture has no builder, so a missing one
        // stops the generator instead of leaving a hole in the house.
        Builders().at(item.name)(b, item.halfExtents);
        const int node = AddMeshNode(model, item.name, -1, item.center, b);
        model.nodes[static_cast<std::size_t>(node)].rotation = glm::angleAxis(item.yaw, glm::vec3(0, 1, 0));
        // AddMeshNode has just appended this item's mesh, so back() is still that mesh.
        if (item.name == "Table") model.meshes.back().baseColorTexture = TextureGenerator::Wood();
        if (item.name == "Sofa") model.meshes.back().baseColorTexture = TextureGenerator::Fabric();
    }
    // Here the node comes before its meshes: the builder functions hang their meshes on it or on
    // children below it, and the toy's position and yaw apply to the whole group.
    for (const Toy& toy : Toys()) {
        const int node = model.AddNode(toy.name, -1, toy.position);
        model.nodes[static_cast<std::size_t>(node)].rotation = glm::angleAxis(toy.yaw, glm::vec3(0, 1, 0));
        if (toy.name == "JackInTheBox")
            JackInTheBox(model, node);
        else if (toy.name == "LadyBug")
            LadyBug(model, node, toy.name, kRed);
        else if (toy.name == "GoldLadyBug")
            LadyBug(model, node, toy.name, kGoldBug);
        else
            Cat(model, node);
    }
    // One ring at the origin, not one for each view; the views' positions are in the layout.
    MeshBuilder ring("ViewRing");
    Ring(ring);
    AddMeshNode(model, "ViewRing", -1, {0.0f, 0.0f, 0.0f}, ring);
    HouseAnimations(model);
    return model;
}

namespace {

// What Lumi says of each piece of furniture when she comes near it.
const std::map<std::string, std::vector<std::string>>& Remarks() {
    // Keys are names from Furniture(). The plants have no entry, so the layout gives them no
    // "remarks" field.
    static const std::map<std::string, std::vector<std::string>> remarks = {
        {"Table", {"This table is where I sort my acorns.", "Someone left crumbs on the table again!"}},
        {"Sofa", {"The sofa is the comfiest place in the house.", "I could nap on this sofa all day."}},
        {"Bed", {"My bed! I made it myself this morning.", "The blanket on my bed is warm as a bun."}},
        {"Bookshelf",
         {"So many books, and I have read every one twice.", "This shelf holds my stories about the forest."}},
        {"Wardrobe", {"My clothes live in this wardrobe.", "I wonder what I should wear tomorrow."}},
    };
    return remarks;
}

// The centre is relative to the object that carries the collider, not to the room.
nlohmann::ordered_json BoxCollider(const glm::vec3& half, const glm::vec3& center = glm::vec3(0.0f)) {
    return {{"shape", "box"}, {"center", Vec(center)}, {"halfExtents", Vec(half)}};
}
nlohmann::ordered_json SphereCollider(float radius, const glm::vec3& center = glm::vec3(0.0f)) {
    return {{"shape", "sphere"}, {"center", Vec(center)}, {"radius", radius}};
}

}  // namespace

// Reads the same tables as House(), so moving a piece in Furniture() or Toys() changes model and
// layout alike. ordered_json keeps the order of insertion, so the sections come out in the order
// they are written here.
nlohmann::ordered_json RoomGenerator::HouseLayout() {
    nlohmann::ordered_json layout;
    layout["name"] = "U_ElfHouse";
    layout["models"] = {{"house", "models/house.gltf"}, {"lumi", "models/lumi.gltf"}};
    // min and max are pairs of x and z; the height is given once as y.
    layout["floor"] = {
        {"min", {kMinX, kMinZ}}, {"max", {kMaxX, kMaxZ}}, {"y", 0.0}, {"tag", "Ground"}, {"layer", "Ground"}};
    // Wall boxes are not listed. These two values and the floor's bounds are what Walls() works
    // its boxes out from.
    layout["wallHeight"] = kWallHeight;
    layout["wallThickness"] = kWallThickness;
    // The walls hide her from the camera, which slides in front of them.
    layout["walls"] = {{"tag", "Wall"}, {"layer", "Occlusion"}};
    auto furniture = nlohmann::ordered_json::array();
    for (const Placement& item : Furniture()) {
        nlohmann::ordered_json entry = {
            {"name", item.name}, {"center", Vec(item.center)}, {"halfExtents", Vec(item.halfExtents)},
            {"yaw", item.yaw},   {"tag", "Furniture"},         {"layer", "Default"}};
        // A piece with nothing to say gets no field at all, rather than an empty list.
        if (auto remarks = Remarks().find(item.name); remarks != Remarks().end()) entry["remarks"] = remarks->second;
        furniture.push_back(entry);
    }
    layout["furniture"] = furniture;
    auto objects = nlohmann::ordered_json::array();
    for (const Toy& toy : Toys()) {
        nlohmann::ordered_json entry = {{"name", toy.name},
                                        {"position", Vec(toy.position)},
                                        {"yaw", std::round(toy.yaw * 1000.0) / 1000.0},
                                        {"tag", toy.tag},
                                        {"layer", "Default"}};
        if (toy.name == "JackInTheBox") {
            // Reaches 0.16 from the middle and from -0.01 to 0.31 in height, which takes in the
            // box and its lid up to the lid's top at 0.31. The crank sticks out of it.
            entry["collider"] = BoxCollider({0.16f, 0.16f, 0.16f}, {0.0f, 0.15f, 0.0f});
            // The doll sits in the box's lid: a tap there opens it.
            entry["children"] = {{{"name", "JackInTheBoxDoll"},
                                  {"position", Vec({0.0f, 0.12f, 0.0f})},
                                  {"tag", "Toy"},
                                  {"layer", "Default"},
                                  {"collider", SphereCollider(0.12f, {0.0f, 0.22f, 0.0f})}}};
        } else if (toy.name == "Cat") {
            entry["collider"] = {
                {"shape", "capsule"}, {"center", Vec({0.0f, 0.2f, 0.0f})}, {"radius", 0.12f}, {"height", 0.45f}};
            entry["moves"] = true;
        } else {
            // The ladybugs are templates the spawner copies; a fat sphere keeps them tappable.
            entry["collider"] = SphereCollider(0.09f, {0.0f, 0.015f, 0.0f});
            entry["moves"] = true;
            entry["template"] = true;
        }
        objects.push_back(entry);
    }
    layout["objects"] = objects;
    // The radius and height are the same as those of the capsule in the "lumi" section; change
    // them together.
    layout["agent"] = {
        {"radius", 0.25}, {"height", 1.6}, {"speed", 1.6}, {"acceleration", 8.0}, {"angularSpeed", 360.0}};
    // Her starting point (0, 0, -2) is typed in again for the home view, the speaking spot and,
    // 1.2 higher, the camera target. Moving her means changing those as well.
    layout["lumi"] = {
        {"position", Vec({0.0f, 0.0f, -2.0f})},
        {"yaw", 0.0},
        {"hair", "Hair_Bob"},
        {"tag", "Player"},
        {"layer", "Player"},
        {"collider", {{"shape", "capsule"}, {"center", Vec({0.0f, 0.8f, 0.0f})}, {"radius", 0.25f}, {"height", 1.6f}}}};
    // The house camera looks past her to the right, so she stands in the left half of the
    // 16:9 screen (at half way to its left edge, 60 degrees high) beside the open chat panel.
    const glm::vec3 houseCamera(1.35f, 1.5f, 0.0f), cameraTarget(0.0f, 1.2f, -2.0f);
    const glm::vec3 forward = glm::normalize(cameraTarget - houseCamera);
    const glm::vec3 right = glm::normalize(glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f)));
    // Half the height seen at her distance is distance * tan(30 degrees), 16/9 makes that half the
    // width, and 0.5 takes half of it. The distance is about 2.43, so this is about 1.25 m, and
    // the look-at point lands near (1.03, 1.2, -2.70). Aiming there moves her left on the screen.
    const float aside = 0.5f * glm::length(cameraTarget - houseCamera) * std::tan(glm::radians(30.0f)) * 16.0f / 9.0f;
    layout["cameraAnchors"] = Anchors({{"HouseCamera", houseCamera},
                                       {"HouseCameraLookAt", cameraTarget + right * aside},
                                       {"CameraTarget", cameraTarget},
                                       {"ChatFaceCamera", {0.0f, 1.5f, -1.0f}},
                                       {"ShylyTarget", {1.5f, 0.2f, -1.0f}}});
    // Each view is a place the camera orbits; home follows her. A view's ring glows while the
    // camera is there; its marker (above the ring) takes the tap that moves the camera there.
    auto views = nlohmann::ordered_json::array();
    views.push_back({{"name", "CameraView_Home"},
                     {"view", "home"},
                     {"position", Vec({0.0f, 0.0f, -2.0f})},
                     {"marker", SphereCollider(0.3f, {0.0f, 0.35f, 0.0f})}});
    for (const Anchor& view : CameraViews()) {
        // "CameraView_Sofa" becomes "Sofa" and then "sofa". substr throws if a name is shorter
        // than the prefix, and the lowering below handles just the letters A to Z.
        std::string name = view.name.substr(std::string("CameraView_").size());
        for (char& c : name)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        views.push_back({{"name", view.name},
                         {"view", name},
                         {"position", Vec(view.position)},
                         {"marker", SphereCollider(0.3f, {0.0f, 0.35f, 0.0f})}});
    }
    layout["cameraViews"] = views;
    layout["bodyCameraAnchors"] = Anchors({{"BodyCamera_HeadPos", {0.0f, 1.55f, 0.9f}},
                                           {"BodyCamera_TopPos", {0.0f, 1.20f, 1.2f}},
                                           {"BodyCamera_HandPos", {0.3f, 1.00f, 1.0f}},
                                           {"BodyCamera_BottomPos", {0.0f, 0.70f, 1.2f}},
                                           {"BodyCamera_FootPos", {0.0f, 0.20f, 1.0f}},
                                           {"BodyCamera_OriginalPos", {0.0f, 1.00f, 2.2f}}});
    layout["walkingPoints"] = Anchors({{"WalkingPoint_1", {-2.0f, 0.0f, -2.0f}},
                                       {"WalkingPoint_2", {2.2f, 0.0f, -1.8f}},
                                       {"WalkingPoint_3", {-2.4f, 0.0f, 1.6f}},
                                       {"WalkingPoint_4", {2.0f, 0.0f, 1.2f}},
                                       {"WalkingPoint_5", {0.2f, 0.0f, 2.7f}}});
    // Where the house events take her: the yoga mat, the dance floor and the cat's corner.
    layout["activitySpots"] = Anchors({{"YogaSpot", {-1.2f, 0.0f, -2.2f}, 0.0f},
                                       {"DanceSpot", {1.2f, 0.0f, -2.0f}, 0.0f},
                                       {"Dance1Spot", {1.2f, 0.0f, -2.0f}, 0.0f},
                                       {"Dance2Spot", {0.6f, 0.0f, -2.4f}, 0.0f},
                                       {"Dance3Spot", {1.8f, 0.0f, -2.4f}, 0.0f},
                                       {"HiphopSpot", {0.0f, 0.0f, -2.6f}, 0.0f},
                                       {"SpeakingSpot", {0.0f, 0.0f, -2.0f}, 0.0f},
                                       {"CatCaressSpot", {-1.2f, 0.0f, 1.2f}, 2.4f}});
    // Landing heights are typed in, not taken from Furniture(): the table's top is 2 * 0.40 = 0.8,
    // the wardrobe's 2.2, and the sofa's arm 0.45 - 0.05 + 0.25 = 0.65. Resizing a piece leaves
    // these behind. The first two points are also where Toys() puts the ladybugs, and the template
    // keys are those toys' names.
    layout["ladyBugs"] = {
        {"flyPositions", Anchors({{"FlyPos_1", {-2.0f, 2.0f, 0.0f}},
                                  {"FlyPos_2", {2.0f, 1.8f, -1.0f}},
                                  {"FlyPos_3", {0.5f, 2.2f, 2.0f}},
                                  {"FlyPos_4", {-3.0f, 1.6f, -2.5f}},
                                  {"FlyPos_5", {3.0f, 2.1f, 1.0f}}})},
        {"landPositions", Anchors({{"LandPos_Table", {0.3f, 0.8f, 0.0f}},
                                   {"LandPos_Bookshelf", {-4.4f, 2.0f, -1.2f}},
                                   {"LandPos_Bed", {3.0f, 0.62f, 2.2f}},
                                   {"LandPos_Wardrobe", {3.9f, 2.2f, -3.2f}},
                                   {"LandPos_Sofa", {-2.1f, 0.65f, 2.6f}},
                                   // In view from her starting place, left of the
                                   // chat panel and far enough from her (3 m) that
                                   // a ladybug there stays to be caught.
                                   {"LandPos_Plant", {-2.8f, 0.75f, -3.5f}},
                                   {"LandPos_SouthWall", {-2.6f, 1.7f, -3.75f}}})},
        {"flyAwayPos", Vec({1.0f, 2.3f, 3.6f})},
        {"templates", {{"LadyBug", {{"bonus_gem_count", 50}}}, {"GoldLadyBug", {{"bonus_gem_count", 150}}}}}};
    // The clip names must match those made in HouseAnimations() letter for letter. The path begins
    // at the cat's position in Toys(), and the caress zone, x from -2.4 to 0.8 and z from 0.7 to
    // 2.5, holds both that point and the CatCaressSpot.
    layout["cat"] = {
        {"walk", "Arm_Cat|Walk_forward_IP"},
        {"idle", "Arm_Cat|Idle"},
        {"animationNames", {"Arm_Cat|Sit", "Arm_Cat|Stretch"}},
        {"sounds", {"cat_meow", "cat_purr"}},
        {"speed", 0.5},
        // A loop around the table, clear of the furniture.
        {"path",
         {Vec({-1.8f, 0.0f, 1.6f}), Vec({1.8f, 0.0f, 1.4f}), Vec({2.0f, 0.0f, -1.2f}), Vec({-2.0f, 0.0f, -1.0f})}},
        // She caresses the cat only in this corner of the room, where there is room for both.
        {"caressZone", {{"center", Vec({-0.8f, 0.5f, 1.6f})}, {"halfExtents", Vec({1.6f, 0.5f, 0.9f})}}}};
    layout["mood"] = {{"smooth", 1.0}};
    // The house objects' values; a field left out keeps its default.
    // The orbit camera: its follow point is 2 m above her and it sits DistanceAway along (1, 1, 1)
    // back and down from there, so DistanceUp 0.7 and DistanceAway 1.2 give an eye height of
    // 1.5 m (2 + 0.7 - 1.2), 1.7 m from her; the bounds keep it between knee height and below
    // the wall tops, and within the walls around her starting place.
    layout["settings"] = {
        {"RealCamera",
         {{"DistanceAway", 1.2},
          {"minDistance", 1.0},
          {"maxDistance", 1.25},
          {"DistanceUp", 0.7},
          {"MinDistnaceUp", 0.0},
          {"MaxDistnaceUp", 1.2},
          {"CameraZoom", 60.0},
          {"lookHeight", 1.0}}},
        {"LadyBugGen", {{"MaxLadyBug", 6}, {"Bug_Generating_Cycle", 30.0}}},
        {"CatModelController", {{"event_cycle", 2.0}}},
        {"EventManager", {{"WalkingTimeCycle", 120.0}, {"eventTrigerCycle", 2.0}, {"isRandomActionMode", false}}},
    };
    // Called last, when the layout already holds the sections above.
    HouseEventsGenerator::AddEventSections(layout);
    return layout;
}

// Scenery around the origin with the ground's top at y = 0 and no animations. It shares the
// colours and mesh helpers of the house but none of its tables.
ContentModel RoomGenerator::MenuBackdrop() {
    ContentModel model;
    MeshBuilder ground("MenuGround");
    // A disc 8.5 m in radius, centred its own half height below 0 so that its top just reaches y =
    // 0, where the trees and mushrooms stand.
    ground.Ellipsoid({0, -0.02f, 0}, {8.5f, 0.02f, 8.5f}, kNone, 40, 6, [](float, float, const glm::vec3& p) {
        const float d = std::sqrt(p.x * p.x + p.z * p.z);
        // Blends from the lighter green in the middle to the darker at the rim. The cap at 1 keeps
        // rounding at the edge from going past the second colour.
        return glm::mix(Srgb(128, 186, 92), Srgb(92, 150, 76), std::min(1.0f, d / 8.5f));
    });
    // A glade: a low path of stepping stones towards the viewer.
    for (int i = 0; i < 5; ++i)
        ground.Ellipsoid({0.15f * static_cast<float>(i % 2 ? 1 : -1), 0.0f, 0.6f + 0.45f * static_cast<float>(i)},
                         {0.18f, 0.02f, 0.13f}, kNone, 12, 4, MeshBuilder::Solid(Srgb(206, 192, 170)));
    AddMeshNode(model, "MenuGround", -1, {0, 0, 0}, ground);

    MeshBuilder sky("MenuSky");
    // The inside of a half dome behind her, from a warm horizon to a soft blue.
    sky.Grid(
        48, 12, false,
        [](float u, float v) {
            const float a = kPi * (0.1f + 1.8f * u);  // wraps behind, open towards the viewer (+Z)
            // v = 0 is the horizon and v = 1 the top, where the cosine is 0 and the columns meet
            // in one point. The dome starts at y = -0.1 and is 8 m in radius, inside the ground's
            // 8.5, so its lower edge is hidden below the ground.
            const float h = v * 0.5f * kPi;
            return glm::vec3(-8.0f * std::cos(h) * std::cos(a), 8.0f * std::sin(h) - 0.1f,
                             -8.0f * std::cos(h) * std::sin(a));
        },
        [](float, float v, const glm::vec3&) {
            // The blend is complete at v = 0.625, about 56 degrees up; above that the sky is plain
            // blue.
            return glm::mix(Srgb(255, 206, 150), Srgb(150, 196, 240), std::min(1.0f, v * 1.6f));
        },
        true);
    // The sky is lit as if facing the light, so the key light does not darken its top.
    model.meshes.push_back(sky.Finish());
    // Has to come after Finish(), since this replaces the normals the builder worked out from the
    // surface.
    for (auto& n : model.meshes.back().normals) n = glm::vec3(0.0f, 1.0f, 0.0f);
    // AddNode runs first, as the index, and only then is the element looked up, so it does not
    // matter if the vector grows. AddMeshNode is not used, as the mesh is already in the model.
    model.nodes[static_cast<std::size_t>(model.AddNode("MenuSky", -1))].mesh =
        static_cast<int>(model.meshes.size()) - 1;

    const std::pair<const char*, glm::vec3> trees[] = {{"MenuTree_1", {-2.4f, 0.0f, -1.8f}},
                                                       {"MenuTree_2", {2.6f, 0.0f, -2.2f}},
                                                       {"MenuTree_3", {-0.6f, 0.0f, -3.6f}}};
    for (const auto& [name, at] : trees) {
        MeshBuilder tree(name);
        // The trunk leans 5 cm to the side near its top and ends at 2.05, inside the crown, which
        // begins at 1.4, so its closed end is hidden.
        tree.Loft({{0, 0, 0}, {0, 0.001f, 0}, {0, 1.2f, 0}, {0.05f, 2.0f, 0}, {0.05f, 2.05f, 0}},
                  {{0, 0}, {0.16f, 0.16f}, {0.11f, 0.11f}, {0.08f, 0.08f}, {0, 0}}, {1, 0, 0}, 10,
                  MeshBuilder::Solid(kWoodDark));
        tree.Ellipsoid({0, 2.2f, 0}, {0.9f, 0.8f, 0.9f}, kNone, 16, 10, MeshBuilder::Solid(kLeaf));
        tree.Ellipsoid({0.4f, 1.8f, 0.3f}, {0.6f, 0.5f, 0.6f}, kNone, 12, 8, MeshBuilder::Solid(kLeafDark));
        AddMeshNode(model, name, -1, at, tree);
    }
    const std::pair<const char*, glm::vec3> mushrooms[] = {{"MenuMushroom_1", {-1.1f, 0.0f, 0.4f}},
                                                           {"MenuMushroom_2", {1.2f, 0.0f, 0.2f}},
                                                           {"MenuMushroom_3", {1.5f, 0.0f, -0.6f}}};
    for (const auto& [name, at] : mushrooms) {
        MeshBuilder m(name);
        // The stem is 0.18 high and the cap reaches down to 0.12, so the stem's flat top is hidden
        // in the cap.
        Cylinder(m, {0, 0, 0}, 0.18f, 0.04f, Srgb(246, 236, 220));
        m.Ellipsoid({0, 0.2f, 0}, {0.14f, 0.08f, 0.14f}, kNone, 14, 8, MeshBuilder::Solid(kRed));
        for (int k = 0; k < 4; ++k) {
            // Steps of 1.7 radians, a little over a quarter turn, so the four spots are not evenly
            // spaced around the cap.
            const float a = static_cast<float>(k) * 1.7f;
            m.Ellipsoid({0.08f * std::cos(a), 0.255f, 0.08f * std::sin(a)}, {0.02f, 0.01f, 0.02f}, kNone, 6, 3,
                        MeshBuilder::Solid(Srgb(255, 250, 240)));
        }
        AddMeshNode(model, name, -1, at, m);
    }
    return model;
}

}  // namespace lumi::contentgen
