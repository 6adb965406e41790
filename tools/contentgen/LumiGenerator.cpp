/*
 * Builds the avatar from formulas: a skeleton, skinned body and hair meshes, morph targets and
 * sampled animations. AddSkeleton comes first, because its Rig supplies the joint indices and
 * positions from which the meshes take their bones, and because sockets and animation channels
 * look their nodes up by bone name. BuildHead records the vertex ranges of the parts of the face,
 * and BuildMorphs then moves those ranges in the same MeshBuilder. Motions are functions of time
 * that BuildAnimation turns into keys. A clip or morph name without a matching function throws, so
 * new names in the input need an entry here.
 */
#include "LumiGenerator.h"

#include "MeshBuilder.h"
#include "TextureGenerator.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <stdexcept>

namespace lumi::contentgen {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
const glm::vec3 kUp(0.0f, 1.0f, 0.0f);

// Her palette (sRGB): warm skin, copper hair, leaf-green tunic with gold trim, brown boots.
const glm::vec4 kSkin = Srgb(247, 209, 180);
const glm::vec4 kSkinShade = Srgb(236, 188, 160);
const glm::vec4 kBlush = Srgb(240, 150, 140);
const glm::vec4 kHair = Srgb(178, 74, 34);
const glm::vec4 kTunic = Srgb(86, 160, 90);
const glm::vec4 kTunicDark = Srgb(60, 128, 72);
const glm::vec4 kGold = Srgb(232, 184, 72);
const glm::vec4 kLeggings = Srgb(214, 160, 104);
const glm::vec4 kBoot = Srgb(122, 72, 42);
const glm::vec4 kBootCuff = Srgb(168, 104, 58);
const glm::vec4 kEyeWhite = Srgb(250, 248, 244);
const glm::vec4 kIris = Srgb(86, 52, 28);
const glm::vec4 kMouth = Srgb(168, 58, 66);
const glm::vec4 kBrow = Srgb(140, 56, 28);

// Angles here and in the motions are radians, and the axis must have length 1.
glm::quat Axis(const glm::vec3& axis, float angle) { return glm::angleAxis(angle, axis); }
glm::quat X(float a) { return Axis({1, 0, 0}, a); }
glm::quat Y(float a) { return Axis({0, 1, 0}, a); }
glm::quat Z(float a) { return Axis({0, 0, 1}, a); }

// Eases from 0 at e0 to 1 at e1 with no slope at either end, and stays flat outside. Smooth(0,
// 0.4, 0.1) has t = 0.25 and gives 0.0625 * 2.5 = 0.156. The edges must differ, as their distance
// is the divisor.
float Smooth(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3.0f - 2.0f * t);
}
// 0 at both ends of the clip, 1 between, easing over `fade` seconds.
float Envelope(float t, float length, float fade) {
    // The clip must last at least twice the fade to reach 1. With a length of 1 and a fade of 1
    // the two ramps overlap, and the peak at t = 0.5 is 0.5 * 0.5 = 0.25.
    return Smooth(0.0f, fade, t) * (1.0f - Smooth(length - fade, length, t));
}

struct Joint {
    const char* name;
    const char* parent;
    glm::vec3 world;
};

// The skeleton in her bind pose (metres, facing +Z, her left at +X).
const std::vector<Joint>& Joints() {
    // A parent must stand before its children, since AddSkeleton reads the parent's position while
    // walking the list. The order also fixes the joint indices used by the vertex weights, makes
    // Hips the skin's root, and sets the order of animation channels.
    static const std::vector<Joint> joints = {
        {"Hips", nullptr, {0.0f, 0.90f, 0.0f}},
        {"Spine", "Hips", {0.0f, 1.00f, 0.0f}},
        {"Chest", "Spine", {0.0f, 1.14f, 0.0f}},
        {"Neck", "Chest", {0.0f, 1.32f, 0.0f}},
        {"Head", "Neck", {0.0f, 1.40f, 0.0f}},
        {"Jaw", "Head", {0.0f, 1.44f, 0.04f}},
        {"Eye_L", "Head", {0.045f, 1.50f, 0.10f}},
        {"Eye_R", "Head", {-0.045f, 1.50f, 0.10f}},
        {"Ear_L", "Head", {0.104f, 1.49f, -0.01f}},
        {"Ear_R", "Head", {-0.104f, 1.49f, -0.01f}},
        {"UpperArm_L", "Chest", {0.17f, 1.29f, -0.01f}},
        {"LowerArm_L", "UpperArm_L", {0.225f, 1.05f, -0.01f}},
        {"Hand_L", "LowerArm_L", {0.265f, 0.83f, 0.0f}},
        {"UpperArm_R", "Chest", {-0.17f, 1.29f, -0.01f}},
        {"LowerArm_R", "UpperArm_R", {-0.225f, 1.05f, -0.01f}},
        {"Hand_R", "LowerArm_R", {-0.265f, 0.83f, 0.0f}},
        {"UpperLeg_L", "Hips", {0.085f, 0.86f, 0.0f}},
        {"LowerLeg_L", "UpperLeg_L", {0.095f, 0.48f, 0.0f}},
        {"Foot_L", "LowerLeg_L", {0.10f, 0.09f, -0.01f}},
        {"UpperLeg_R", "Hips", {-0.085f, 0.86f, 0.0f}},
        {"LowerLeg_R", "UpperLeg_R", {-0.095f, 0.48f, 0.0f}},
        {"Foot_R", "LowerLeg_R", {-0.10f, 0.09f, -0.01f}},
    };
    return joints;
}

// What the mesh builders need of the skeleton, by joint name. `index` is the position in
// model.joints, which the vertex weights refer to, and not the node index.
struct Rig {
    std::map<std::string, std::uint32_t> index;  // joint order
    std::map<std::string, glm::vec3> world;

    // The stretch from a joint to a point, owned by that joint. A name missing from the skeleton
    // throws from at().
    MeshBuilder::BoneSegment Segment(const std::string& from, const glm::vec3& to) const {
        return {index.at(from), world.at(from), to};
    }
    MeshBuilder::BoneSegment Segment(const std::string& from, const std::string& to) const {
        return Segment(from, world.at(to));
    }
};

// The ear's unit direction: outward, up and a little back. The ear mesh, its sockets and its
// morphs share it, so a change here moves the three together. `side` is 1 for her left and -1 for
// her right.
glm::vec3 Ear(float side) { return glm::normalize(glm::vec3(0.8f * side, 0.5f, -0.3f)); }
// The distance from the ear joint to the tip before the upward curve; the ear morphs divide by it
// to get a position from 0 to 1.
constexpr float kEarLength = 0.10f;

// Fills `parts` with the vertex ranges that BuildMorphs looks up by name, so a part left out of
// it, such as the nose or the cheeks, is moved by no morph. The bones set last apply to the shapes
// that follow, so SetBones must come before the shape it is for.
void BuildHead(MeshBuilder& b, const Rig& rig, std::map<std::string, std::vector<MeshBuilder::Range>>& parts) {
    b.SetBones({rig.Segment("Head", glm::vec3(0.0f, 1.60f, 0.0f))});
    const glm::vec3 c(0.0f, 1.49f, 0.005f), r(0.112f, 0.12f, 0.118f);
    // An ellipsoid whose lower half narrows to a soft chin.
    parts["head"].push_back(b.Grid(
        36, 22, true,
        [&](float u, float v) {
            // v runs from the crown to the chin and u once around the head.
            const float theta = v * kPi, phi = u * 2.0f * kPi;
            glm::vec3 unit(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            // `down` is 0 above the middle and grows to 1 at the lowest point. Halfway, at unit.y
            // = -0.5, the width and depth are scaled by 1 - 0.22 * 0.25 = 0.945; towards the
            // bottom the factor nears 0.78.
            const float down = std::max(0.0f, -unit.y);
            const float taper = 1.0f - 0.22f * down * down;
            return c + glm::vec3(unit.x * r.x * taper, unit.y * r.y, unit.z * r.z * taper);
        },
        MeshBuilder::Solid(kSkin)));
    const glm::quat none(1.0f, 0.0f, 0.0f, 0.0f);
    // Nose and cheeks.
    b.Ellipsoid({0.0f, 1.468f, 0.114f}, {0.012f, 0.016f, 0.012f}, none, 10, 6, MeshBuilder::Solid(kSkinShade));
    for (float side : {1.0f, -1.0f})
        b.Ellipsoid({0.068f * side, 1.452f, 0.079f}, {0.022f, 0.013f, 0.006f}, Y(0.65f * side), 10, 5,
                    MeshBuilder::Solid(kBlush));
    // Brows.
    for (float side : {1.0f, -1.0f}) {
        // The yaw acts first and turns the outer end back along the curve of the head, then the
        // roll tips that end down. Both angles change sign with the side, which mirrors the brows.
        parts[side > 0 ? "brow_L" : "brow_R"].push_back(
            b.Ellipsoid({0.048f * side, 1.55f, 0.093f}, {0.027f, 0.005f, 0.006f}, Z(-0.15f * side) * Y(0.35f * side),
                        10, 4, MeshBuilder::Solid(kBrow)));
    }
    // Mouth: a dark rose lens, curved into a small smile at rest.
    parts["mouth"].push_back(b.Grid(
        16, 8, true,
        [&](float u, float v) {
            const float theta = v * kPi, phi = u * 2.0f * kPi;
            const float x = std::sin(theta) * std::cos(phi) * 0.030f;
            const float y = std::cos(theta) * 0.007f;
            const float z = std::sin(theta) * std::sin(phi) * 0.008f;
            // The bend grows with the square of the distance from the middle: a corner at x = 0.03
            // rises by 0.004 and sits 0.01 further back, following the face. The middle stays
            // where it is.
            const float curve = 0.004f * (x / 0.03f) * (x / 0.03f);
            return glm::vec3(x, 1.425f + y + curve, 0.094f + z - 0.01f * (x / 0.03f) * (x / 0.03f));
        },
        MeshBuilder::Solid(kMouth)));
    // Eyes: white, iris, highlight; each follows its eye bone.
    for (float side : {1.0f, -1.0f}) {
        const std::string eye = side > 0 ? "Eye_L" : "Eye_R";
        b.SetBones({rig.Segment(eye, rig.world.at(eye) + glm::vec3(0.0f, 0.0f, 0.02f))});
        const float x = 0.045f * side;
        // White, iris and highlight go into one part, so an eye morph moves the three layers
        // together.
        auto& ranges = parts[side > 0 ? "eye_L" : "eye_R"];
        ranges.push_back(
            b.Ellipsoid({x, 1.50f, 0.099f}, {0.026f, 0.031f, 0.014f}, none, 14, 8, MeshBuilder::Solid(kEyeWhite)));
        ranges.push_back(
            b.Ellipsoid({x, 1.498f, 0.108f}, {0.017f, 0.021f, 0.007f}, none, 12, 6, MeshBuilder::Solid(kIris)));
        // The highlight is shifted to the same side in both eyes, unlike the mirrored shapes, as a
        // reflection of one light would be.
        ranges.push_back(b.Ellipsoid({x + 0.006f, 1.507f, 0.1145f}, {0.005f, 0.005f, 0.002f}, none, 6, 4,
                                     MeshBuilder::Solid(kEyeWhite)));
    }
    // Pointed ears: a leaf tapering to its tip, blushing a little towards it.
    for (float side : {1.0f, -1.0f}) {
        const std::string ear = side > 0 ? "Ear_L" : "Ear_R";
        const glm::vec3 base = rig.world.at(ear), dir = Ear(side);
        b.SetBones({rig.Segment(ear, base + dir * kEarLength)});
        std::vector<glm::vec3> path;
        std::vector<glm::vec2> radii;
        const float widths[] = {0.024f, 0.032f, 0.030f, 0.024f, 0.016f, 0.008f, 0.0f};
        for (int k = 0; k < 7; ++k) {
            const float t = static_cast<float>(k) / 6.0f;
            // The path starts 0.01 behind the joint, inside the head, so that no gap shows at the
            // root. At t = 1 it has gone -0.01 + 0.11 = 0.10 along the ear, which is kEarLength,
            // plus 0.012 upwards.
            path.push_back(base - dir * 0.01f + dir * (kEarLength + 0.01f) * t + kUp * (0.012f * t * t));
            // The thickness is half the width plus 0.002, capped at 0.011: a width of 0.032 gives
            // 0.011 and one of 0.008 gives 0.006. The last section is forced to zero so that the
            // ear ends in a point.
            radii.push_back({std::min(0.011f, widths[k] * 0.5f + 0.002f) * (k == 6 ? 0.0f : 1.0f), widths[k]});
        }
        parts[side > 0 ? "ear_L" : "ear_R"].push_back(
            b.Loft(path, radii, {0.0f, 0.0f, 1.0f}, 10,
                   [](float, float v, const glm::vec3&) { return glm::mix(kSkin, kBlush, 0.5f * v * v); }));
    }
}

// Adds torso, skirt, arms, legs and feet to the builder that already holds the head. Nothing here
// is recorded for morphs. Colours are chosen by height in the bind pose, so moving a joint or a
// section may also mean moving a colour border.
void BuildBody(MeshBuilder& b, const Rig& rig) {
    // Torso and neck: elliptic sections up the spine, closed at the hips and inside the head.
    struct Section {
        float y, rx, rz;
    };
    const std::vector<Section> table = {{0.78f, 0.0f, 0.0f},      {0.79f, 0.10f, 0.08f},   {0.84f, 0.145f, 0.105f},
                                        {0.92f, 0.15f, 0.11f},    {1.00f, 0.118f, 0.088f}, {1.08f, 0.128f, 0.092f},
                                        {1.17f, 0.146f, 0.10f},   {1.25f, 0.148f, 0.092f}, {1.31f, 0.132f, 0.08f},
                                        {1.345f, 0.082f, 0.062f}, {1.37f, 0.048f, 0.046f}, {1.42f, 0.044f, 0.044f},
                                        {1.46f, 0.03f, 0.03f},    {1.47f, 0.0f, 0.0f}};
    std::vector<glm::vec3> path;
    std::vector<glm::vec2> radii;
    // Between the table's sections, a Catmull-Rom midpoint keeps the outline smooth.
    for (std::size_t i = 0; i < table.size(); ++i) {
        path.push_back({0.0f, table[i].y, 0.0f});
        radii.push_back({table[i].rx, table[i].rz});
        // A midpoint needs one section before the span and two from its end on, so the first and
        // the last two entries add none. The 14 table rows thus yield 11 midpoints and 25
        // sections.
        if (i == 0 || i + 2 >= table.size()) continue;
        const Section& a = table[i - 1];
        const Section& p = table[i];
        const Section& q = table[i + 1];
        const Section& c = table[i + 2];
        // Weights the two inner radii by 9/16 and the outer two by -1/16. Between the rows at 0.84
        // and 0.92 the side radius is (-0.10 + 1.305 + 1.35 - 0.118) / 16 = 0.152, a little wider
        // than both neighbours, which rounds the hips.
        auto mid = [](float a0, float p0, float q0, float c0) { return (-a0 + 9.0f * p0 + 9.0f * q0 - c0) / 16.0f; };
        path.push_back({0.0f, (p.y + q.y) * 0.5f, 0.0f});
        // The outer weights are negative, so a steep change could push the result below zero; a
        // radius is held at zero or more.
        radii.push_back({std::max(0.0f, mid(a.rx, p.rx, q.rx, c.rx)), std::max(0.0f, mid(a.rz, p.rz, q.rz, c.rz))});
    }
    b.SetBones({rig.Segment("Hips", "Spine"), rig.Segment("Spine", "Chest"), rig.Segment("Chest", "Neck"),
                rig.Segment("Neck", "Head"), rig.Segment("Head", glm::vec3(0.0f, 1.55f, 0.0f))});
    // Loft's frame: x along world X (side), y along world -Z for an upward path.
    b.Loft(path, radii, {1.0f, 0.0f, 0.0f}, 32, [](float, float, const glm::vec3& p) {
        if (p.y > 1.33f) return kSkin;
        if (p.y > 1.305f) return kGold;                 // collar
        if (p.y > 0.94f && p.y < 0.995f) return kGold;  // belt
        return kTunic;
    });
    b.Ellipsoid({0.0f, 0.968f, 0.116f}, {0.022f, 0.018f, 0.008f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 10, 5,
                MeshBuilder::Solid(kBootCuff));  // the belt's buckle
    // Skirt, flaring from the belt, gold at the hem.
    b.SetBones({rig.Segment("Hips", "Spine"), rig.Segment("UpperLeg_L", "LowerLeg_L"),
                rig.Segment("UpperLeg_R", "LowerLeg_R")});
    path.clear();
    radii.clear();
    // The skirt goes from 0.975, behind the belt, down to 0.605. The side radius grows from 0.122
    // to 0.207, a little faster near the top: at t = 0.5 it has covered 0.55 of the flare.
    for (int k = 0; k <= 6; ++k) {
        const float t = static_cast<float>(k) / 6.0f;
        path.push_back({0.0f, 0.975f - 0.37f * t, -0.005f});
        radii.push_back({0.122f + 0.085f * t * (1.2f - 0.2f * t), 0.094f + 0.08f * t * (1.2f - 0.2f * t)});
    }
    b.Loft(path, radii, {1.0f, 0.0f, 0.0f}, 28,
           [](float, float v, const glm::vec3&) { return v > 0.86f ? kGold : (v < 0.12f ? kTunicDark : kTunic); });

    // Both sides use the same numbers. `side` mirrors the sideways offsets and the suffix picks
    // the matching joints.
    for (float side : {1.0f, -1.0f}) {
        const std::string s = side > 0 ? "_L" : "_R";
        const auto at = [&](const char* joint) { return rig.world.at(joint + s); };
        // Arm: a puffed sleeve, then bare skin down to the wrist.
        b.SetBones({rig.Segment("Chest", "Neck"), rig.Segment("UpperArm" + s, "LowerArm" + s),
                    rig.Segment("LowerArm" + s, "Hand" + s)});
        const glm::vec3 shoulder = at("UpperArm"), elbow = at("LowerArm"), wrist = at("Hand");
        // The nine path points pair by index with the nine radii below, so a point added to one
        // list needs a partner in the other. The first points lie inside the torso, which hides
        // the closed end of the sleeve.
        path = {shoulder + glm::vec3(-0.045f * side, 0.0f, 0.0f),
                shoulder + glm::vec3(-0.025f * side, 0.005f, 0.0f),
                shoulder,
                glm::mix(shoulder, elbow, 0.35f),
                glm::mix(shoulder, elbow, 0.7f),
                elbow,
                glm::mix(elbow, wrist, 0.5f),
                wrist,
                wrist + glm::vec3(0.002f * side, -0.012f, 0.0f)};
        radii = {{0.0f, 0.0f},     {0.045f, 0.045f}, {0.056f, 0.054f}, {0.056f, 0.052f}, {0.040f, 0.038f},
                 {0.034f, 0.033f}, {0.031f, 0.029f}, {0.026f, 0.024f}, {0.0f, 0.0f}};
        // With the shoulder at 1.29 and the elbow at 1.05 this is 1.158, so the gold cuff spans
        // heights 1.158 to 1.178, with sleeve above and skin below.
        const float cuffY = glm::mix(shoulder, elbow, 0.55f).y;
        b.Loft(path, radii, {0.0f, 0.0f, 1.0f}, 16, [cuffY](float, float, const glm::vec3& p) {
            if (p.y > cuffY + 0.02f) return kTunic;
            if (p.y > cuffY) return kGold;
            return kSkin;
        });
        // Hand and thumb.
        b.SetBones({rig.Segment("Hand" + s, wrist + glm::vec3(0.01f * side, -0.1f, 0.0f))});
        b.Ellipsoid(wrist + glm::vec3(0.012f * side, -0.052f, 0.005f), {0.021f, 0.05f, 0.033f}, Z(0.12f * side), 12, 8,
                    MeshBuilder::Solid(kSkin));
        b.Ellipsoid(wrist + glm::vec3(0.0f, -0.03f, 0.032f), {0.01f, 0.024f, 0.011f}, X(-0.4f), 8, 5,
                    MeshBuilder::Solid(kSkin));

        // Leg: leggings, then boots with a turned-down cuff.
        b.SetBones({rig.Segment("Hips", "Spine"), rig.Segment("UpperLeg" + s, "LowerLeg" + s),
                    rig.Segment("LowerLeg" + s, "Foot" + s)});
        const glm::vec3 hip = at("UpperLeg"), knee = at("LowerLeg"), ankle = at("Foot");
        // Eight points for the eight radii below. The zero radii at both ends close the leg, above
        // the hip joint and inside the boot.
        path = {hip + glm::vec3(0.0f, 0.06f, 0.0f),
                hip,
                glm::mix(hip, knee, 0.5f),
                knee,
                glm::mix(knee, ankle, 0.4f),
                glm::mix(knee, ankle, 0.75f),
                ankle,
                ankle + glm::vec3(0.0f, -0.03f, 0.0f)};
        radii = {{0.0f, 0.0f},     {0.068f, 0.066f}, {0.056f, 0.055f}, {0.044f, 0.045f},
                 {0.045f, 0.046f}, {0.037f, 0.038f}, {0.034f, 0.036f}, {0.0f, 0.0f}};
        b.Loft(path, radii, {1.0f, 0.0f, 0.0f}, 16, [](float, float, const glm::vec3& p) {
            if (p.y > 0.34f) return kLeggings;
            if (p.y > 0.30f) return kBootCuff;
            return kBoot;
        });
        // Foot: a boot toe that curls up into a point.
        b.SetBones({rig.Segment("Foot" + s, ankle + glm::vec3(0.0f, -0.06f, 0.13f))});
        b.Ellipsoid(ankle + glm::vec3(0.0f, -0.045f, 0.045f), {0.042f, 0.044f, 0.092f},
                    glm::quat(1.0f, 0.0f, 0.0f, 0.0f), 14, 8, MeshBuilder::Solid(kBoot));
        // The toe begins inside the foot's ellipsoid, which reaches 0.137 ahead of the ankle, so
        // the join is hidden. Its tip ends 0.04 higher than it began.
        b.Loft({ankle + glm::vec3(0.0f, -0.05f, 0.09f), ankle + glm::vec3(0.0f, -0.04f, 0.14f),
                ankle + glm::vec3(0.0f, -0.01f, 0.175f)},
               {{0.03f, 0.026f}, {0.016f, 0.014f}, {0.0f, 0.0f}}, {1.0f, 0.0f, 0.0f}, 10, MeshBuilder::Solid(kBoot));
    }
}

// The morph targets: each moves only the part it names.
void BuildMorphs(MeshBuilder& b, const std::map<std::string, std::vector<MeshBuilder::Range>>& parts,
                 const LumiGenerator::Input& input) {
    // Must stay equal to the mouth's centre in BuildHead, since the mouth shapes and the chin's
    // drop are measured from it.
    const glm::vec3 mouthCenter(0.0f, 1.425f, 0.094f);
    // Passes a part's bind-pose points to `delta`, which answers with a displacement, not a new
    // position. A part that BuildHead did not record throws from at().
    auto each = [&](const std::string& name, const char* part,
                    const std::function<glm::vec3(const glm::vec3&)>& delta) {
        for (auto range : parts.at(part)) b.Morph(name, range, delta);
    };
    // Hands the side to the shape, so that one formula can measure from the centre of either eye.
    auto eyes = [&](const std::string& name, const std::function<glm::vec3(const glm::vec3&, float side)>& delta) {
        for (auto range : parts.at("eye_L")) b.Morph(name, range, [&](const glm::vec3& p) { return delta(p, 1.0f); });
        for (auto range : parts.at("eye_R")) b.Morph(name, range, [&](const glm::vec3& p) { return delta(p, -1.0f); });
    };
    auto brows = [&](const std::string& name, const std::function<glm::vec3(const glm::vec3&, float side)>& delta) {
        for (auto range : parts.at("brow_L")) b.Morph(name, range, [&](const glm::vec3& p) { return delta(p, 1.0f); });
        for (auto range : parts.at("brow_R")) b.Morph(name, range, [&](const glm::vec3& p) { return delta(p, -1.0f); });
    };
    const auto rel = [&](const glm::vec3& p) { return p - mouthCenter; };
    // 0 in the middle of the mouth and 1 at its corners: x = 0.015 gives 0.25. Squaring keeps the
    // middle still while the corners move.
    const auto cornerness = [&](const glm::vec3& p) {
        return std::pow(std::clamp(std::abs(rel(p).x) / 0.03f, 0.0f, 1.0f), 2.0f);
    };
    const auto eyeCenter = [](float side) { return glm::vec3(0.045f * side, 1.50f, 0.1f); };

    // The recipes are only stored here and run in the loop at the end. They hold references to the
    // lambdas above, so they must not outlive this call.
    std::map<std::string, std::function<void(const std::string&)>> shapes;
    shapes["smile"] = [&](const std::string& n) {
        // At full weight a corner 0.03 from the middle goes 0.0045 outwards and 0.012 up.
        each(n, "mouth", [&](const glm::vec3& p) { return glm::vec3(rel(p).x * 0.15f, 0.012f * cornerness(p), 0.0f); });
        eyes(n, [&](const glm::vec3& p, float side) {
            const glm::vec3 d = p - eyeCenter(side);
            return glm::vec3(0.0f, d.y < 0.0f ? -d.y * 0.35f : 0.0f, 0.0f);  // cheeks push the lower lid up
        });
    };
    shapes["sad"] = [&](const std::string& n) {
        each(n, "mouth", [&](const glm::vec3& p) { return glm::vec3(-rel(p).x * 0.1f, -0.01f * cornerness(p), 0.0f); });
        brows(n, [&](const glm::vec3& p, float) {
            // Lifts the inner ends of the brows: near x = 0.021 by 0.008 * (1 - 0.28) = 0.0058,
            // falling to nothing at the outer end, x = 0.075.
            return glm::vec3(0.0f, 0.008f * (1.0f - std::abs(p.x) / 0.075f), 0.0f);
        });
    };
    shapes["surprised"] = [&](const std::string& n) {
        // Deltas add to the point, so 2.2 makes the mouth 3.2 times as high, and -0.3 leaves 0.7
        // of its width.
        each(n, "mouth", [&](const glm::vec3& p) { return glm::vec3(-rel(p).x * 0.3f, rel(p).y * 2.2f, 0.0f); });
        eyes(n, [&](const glm::vec3& p, float side) { return (p - eyeCenter(side)) * glm::vec3(0.15f, 0.2f, 0.05f); });
        brows(n, [&](const glm::vec3&, float) { return glm::vec3(0.0f, 0.012f, 0.0f); });
    };
    shapes["angry"] = [&](const std::string& n) {
        brows(n, [&](const glm::vec3& p, float) {
            // The opposite slope to the sad brows: the outer end sinks by 0.004, the inner one by
            // about 0.0098.
            return glm::vec3(0.0f, -0.004f - 0.008f * (1.0f - std::abs(p.x) / 0.075f), 0.002f);
        });
        each(n, "mouth", [&](const glm::vec3& p) {
            return glm::vec3(-rel(p).x * 0.15f, -0.006f * cornerness(p) - rel(p).y * 0.3f, 0.0f);
        });
    };
    shapes["blink"] = [&](const std::string& n) {
        eyes(n, [&](const glm::vec3& p, float side) {
            const glm::vec3 d = p - eyeCenter(side);
            // Keeps a tenth of the eye's height and lowers it slightly: the top at 0.031 moves by
            // -0.0279 - 0.004 and ends at -0.0009. Points in front of the centre are also drawn
            // back, so the shut eye bulges less.
            return glm::vec3(0.0f, -d.y * 0.9f - 0.004f, -std::max(0.0f, d.z) * 0.3f);
        });
    };
    shapes["mouth_open"] = [&](const std::string& n) {
        each(n, "mouth", [&](const glm::vec3& p) {
            // The lower half alone goes down: a point at -0.007 moves by -0.0245 - 0.01 = -0.0345,
            // while the upper lip keeps its height.
            return glm::vec3(-rel(p).x * 0.1f, std::min(0.0f, rel(p).y) * 3.5f - (rel(p).y < 0.0f ? 0.01f : 0.0f),
                             0.0f);
        });
        // The chin drops a little with the jaw.
        each(n, "head", [&](const glm::vec3& p) {
            const glm::vec3 d = p - mouthCenter;
            // Leaves the head alone except below the mouth and towards the front.
            if (d.y > -0.004f || p.z < 0.02f) return glm::vec3(0.0f);
            // The drop fades sideways and towards the back. Straight under the mouth it is the
            // full 0.014 from z = 0.09 forwards and 0.007 at z = 0.045.
            const float fall = std::exp(-(d.x * d.x) / 0.004f) * std::clamp(p.z / 0.09f, 0.0f, 1.0f);
            return glm::vec3(0.0f, -0.014f * fall, 0.0f);
        });
    };
    shapes["mouth_wide"] = [&](const std::string& n) {
        each(n, "mouth", [&](const glm::vec3& p) { return glm::vec3(rel(p).x * 0.4f, rel(p).y * 0.4f, 0.0f); });
    };
    shapes["mouth_round"] = [&](const std::string& n) {
        each(n, "mouth", [&](const glm::vec3& p) { return glm::vec3(-rel(p).x * 0.45f, rel(p).y * 1.6f, 0.004f); });
    };
    shapes["mouth_closed"] = [&](const std::string& n) {
        each(n, "mouth", [&](const glm::vec3& p) { return glm::vec3(0.0f, -rel(p).y * 0.7f, 0.0f); });
    };
    shapes["mouth_fv"] = [&](const std::string& n) {
        each(n, "mouth", [&](const glm::vec3& p) {
            // Raises the lower lip over the middle: a point at -0.005 moves by 0.004 + 0.002 and
            // ends at 0.001. The upper lip comes down by less than a third of its height.
            return glm::vec3(0.0f, rel(p).y < 0.0f ? -rel(p).y * 0.8f + 0.002f : -rel(p).y * 0.3f, 0.003f);
        });
    };
    // Ear shapes, by how far along the ear a point lies.
    auto ears = [&](const std::string& n,
                    const std::function<glm::vec3(float t, float side, const glm::vec3& dir)>& delta) {
        for (float side : {1.0f, -1.0f}) {
            const glm::vec3 dir = Ear(side);
            // Repeats the ear joint's position from Joints(); the two must be changed together, or
            // the shapes no longer start at the root of the ear.
            const glm::vec3 base(0.104f * side, 1.49f, -0.01f);
            for (auto range : parts.at(side > 0 ? "ear_L" : "ear_R"))
                b.Morph(n, range, [&](const glm::vec3& p) {
                    // The distance along the ear as a share of its length: 0.05 from the joint
                    // gives 0.5. The clamp matters at the root, where the mesh starts behind the
                    // joint and would otherwise give a negative t.
                    const float t = std::clamp(glm::dot(p - base, dir) / kEarLength, 0.0f, 1.0f);
                    return delta(t, side, dir);
                });
        }
    };
    // The five ear shapes come to zero at t = 0, which keeps the root fixed to the head. A higher
    // power of t moves the bend towards the tip.
    shapes["G2F_EarElfMid"] = [&](const std::string& n) {
        ears(n, [](float t, float, const glm::vec3& dir) { return dir * (0.035f * t); });
    };
    shapes["G2F_EarElfShort"] = [&](const std::string& n) {
        ears(n, [](float t, float, const glm::vec3& dir) { return dir * (0.015f * t) + kUp * (0.01f * t); });
    };
    shapes["PHMEarsElf"] = [&](const std::string& n) {
        ears(n, [](float t, float, const glm::vec3&) { return kUp * (0.045f * t * t); });
    };
    shapes["PHMEarsElfLong"] = [&](const std::string& n) {
        // At the tip the ear grows by 0.07, but halfway by just 0.07 * 0.354 = 0.025, so the root
        // keeps its shape.
        ears(n, [](float t, float, const glm::vec3& dir) { return dir * (0.07f * std::pow(t, 1.5f)); });
    };
    shapes["G2F_ElfElfln"] = [&](const std::string& n) {
        ears(n, [](float t, float side, const glm::vec3&) { return glm::vec3(0.03f * side, 0.0f, -0.02f) * (t * t); });
    };

    // Emotes, ears, then mouth: this is the order in which the morphs are handed to the builder.
    // Names are not checked for repeats, so a name in two lists runs its shape twice.
    std::vector<std::string> names = input.emoteMorphs;
    names.insert(names.end(), input.earMorphs.begin(), input.earMorphs.end());
    names.insert(names.end(), input.mouthMorphs.begin(), input.mouthMorphs.end());
    for (const std::string& name : names) {
        auto shape = shapes.find(name);
        if (shape == shapes.end()) throw std::runtime_error("no shape for the morph '" + name + "'");
        shape->second(name);
    }
}

// A hair cap over the head down to an edge that runs from the fringe at the front to `backEdge`
// (an angle from the crown) at the back; its rim tucks in under the edge.
MeshBuilder::Range HairCap(MeshBuilder& b, float backEdge, float backFullness) {
    // Nearly the head's centre, with radii a little larger than the head's, so that the cap lies
    // outside the skin.
    const glm::vec3 c(0.0f, 1.492f, 0.0f), r(0.126f, 0.134f, 0.132f);
    return b.Grid(
        32, 12, true,
        [=](float u, float v) {
            const float phi = u * 2.0f * kPi;  // 0 at the front (+Z)
            // 0 at the front, 0.5 at the sides and 1 at the back, smoothly and without a seam
            // where u wraps round.
            const float back = Smooth(0.0f, 1.0f, (1.0f - std::cos(phi)) * 0.5f);
            // The angle at which the hair ends: 0.98 at the front and `backEdge` at the back. The
            // sine cuts nine waves into the fringe, a whole number so that they meet where the cap
            // closes, and fades out towards the back. With a `backEdge` of 2.25 the left side ends
            // at about 0.98 + 1.27 * 0.574 + 0.025 = 1.73.
            const float edge =
                0.98f + (backEdge - 0.98f) * std::pow(back, 0.8f) + 0.05f * std::sin(9.0f * phi) * (1.0f - back);
            // The first 85% of v covers the way from crown to edge. Past that the angle stays put
            // while `tuck` shrinks the radius by up to a tenth, which turns the rim inwards.
            const float along = std::min(v / 0.85f, 1.0f);
            const float tuck = Smooth(0.85f, 1.0f, v);
            const float theta = along * edge;
            // The fullness grows towards the back and downwards, so the crown and the fringe keep
            // the plain ellipsoid.
            const float scale = (1.0f + backFullness * back * along * along) * (1.0f - 0.1f * tuck);
            const glm::vec3 unit(std::sin(theta) * std::sin(phi), std::cos(theta), std::sin(theta) * std::cos(phi));
            return c + unit * r * scale;
        },
        MeshBuilder::Solid(kHair));
}

// "Hair_Bob" gets a long, full cap; another style name gets the short cap with a ponytail, without
// an error. A detail below 1 adds the kReduced suffix, so that the two versions have different
// names.
engine::Mesh BuildHair(const Rig& rig, const std::string& style, float detail = 1.0f) {
    MeshBuilder b(detail < 1.0f ? style + LumiGenerator::kReduced : style);
    b.SetDetail(detail);
    b.SetBones({rig.Segment("Head", glm::vec3(0.0f, 1.62f, 0.0f))});
    if (style == "Hair_Bob") {
        HairCap(b, 2.25f, 0.12f);
    } else {
        HairCap(b, 1.75f, 0.04f);
        // Six sections from a closed end in the cap to a closed tip; the widest comes third, so
        // the tail swells below its tie and then thins out.
        b.Loft({{0.0f, 1.58f, -0.10f},
                {0.0f, 1.55f, -0.15f},
                {0.0f, 1.47f, -0.175f},
                {0.0f, 1.37f, -0.175f},
                {0.0f, 1.28f, -0.16f},
                {0.0f, 1.22f, -0.15f}},
               {{0.0f, 0.0f}, {0.034f, 0.03f}, {0.042f, 0.036f}, {0.036f, 0.03f}, {0.022f, 0.018f}, {0.0f, 0.0f}},
               {1.0f, 0.0f, 0.0f}, 12, MeshBuilder::Solid(kHair));
        b.Ellipsoid({0.0f, 1.545f, -0.155f}, {0.03f, 0.012f, 0.028f}, X(0.5f), 10, 4, MeshBuilder::Solid(kGold));
    }
    engine::Mesh hair = b.Finish();
    // With a picture set, GltfWriter insists on one texture coordinate per vertex, so the hair
    // must be built from shapes that supply them.
    hair.baseColorTexture = TextureGenerator::HairStrands();
    return hair;
}

using Pose = std::map<std::string, glm::quat>;
// A pose at one moment. A bone missing from `rotations` is taken to be in its bind rotation, so
// motions name just the bones they turn.
struct Frame {
    Pose rotations;
    glm::vec3 hips{0.0f};  // offset from the bind position
};
using Motion = std::function<Frame(float t, float length)>;

// Sitting: hips low and back, thighs forward, shins down.
void Sit(Frame& f, float s) {
    // `s` goes from 0, standing, to 1, seated. The hips' offset is added, but the rotations are
    // replaced, so a motion must call this before setting its own arms or legs. The thighs turn
    // 1.45 forwards and the knees 1.45 back, which cancel out and leave the shins upright.
    f.hips += glm::vec3(0.0f, -0.40f * s, -0.10f * s);
    f.rotations["UpperLeg_L"] = X(-1.45f * s);
    f.rotations["UpperLeg_R"] = X(-1.45f * s);
    f.rotations["LowerLeg_L"] = X(1.45f * s);
    f.rotations["LowerLeg_R"] = X(1.45f * s);
    f.rotations["UpperArm_L"] = X(-0.35f * s) * Z(-0.1f * s);
    f.rotations["UpperArm_R"] = X(-0.35f * s) * Z(0.1f * s);
    f.rotations["LowerArm_L"] = X(-0.5f * s);
    f.rotations["LowerArm_R"] = X(-0.5f * s);
}

void ArmsUp(Frame& f, float e, float angle, float elbow) {
    // `angle` is measured from arms hanging down: about 1.57 is level and 3.14 straight up. The
    // right arm takes the opposite sign as its mirror image. The four arm rotations are
    // overwritten.
    f.rotations["UpperArm_L"] = Z(angle * e);
    f.rotations["UpperArm_R"] = Z(-angle * e);
    f.rotations["LowerArm_L"] = Z(elbow * e);
    f.rotations["LowerArm_R"] = Z(-elbow * e);
}

const std::map<std::string, Motion>& Motions() {
    // Keyed by the clip names in the input. A motion depends on nothing but the time and the
    // clip's length, so it can be sampled at any moment and gives the same keys on each run.
    static const std::map<std::string, Motion> motions = {
        {"idle",
         [](float t, float L) {
             Frame f;
             // One whole wave per clip, whatever its length, so the last key equals the first and
             // the loop does not jump. The walk and the seated idle rely on the same trick.
             const float breathe = std::sin(2.0f * kPi * t / L);
             f.rotations["Chest"] = X(0.02f * breathe);
             f.rotations["Head"] = Y(0.07f * std::sin(2.0f * kPi * t / L)) * X(0.03f * std::cos(2.0f * kPi * t / L));
             f.rotations["UpperArm_L"] = Z(-0.1f + 0.02f * breathe);
             f.rotations["UpperArm_R"] = Z(0.1f - 0.02f * breathe);
             f.rotations["LowerArm_L"] = X(-0.15f);
             f.rotations["LowerArm_R"] = X(-0.15f);
             return f;
         }},
        {"rest",
         [](float, float) {
             Frame f;
             // An identity rotation still counts as a used bone. Without it the clip would have no
             // channels at all, and glTF wants at least one.
             f.rotations["Hips"] = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
             return f;
         }},
        {"walk",
         [](float t, float L) {
             Frame f;
             // A quarter of the way in, s = 1: the left leg is forward and the right one back,
             // while the left arm swings back against its own leg.
             const float w = 2.0f * kPi * t / L, s = std::sin(w), c = std::cos(w);
             f.rotations["UpperLeg_L"] = X(-0.45f * s);
             f.rotations["UpperLeg_R"] = X(0.45f * s);
             // The knee bends while c is positive, which is when this thigh swings forward, and so
             // lifts the foot. The other leg does the same half a cycle later.
             f.rotations["LowerLeg_L"] = X(0.1f + 0.55f * std::max(0.0f, c));
             f.rotations["LowerLeg_R"] = X(0.1f + 0.55f * std::max(0.0f, -c));
             f.rotations["UpperArm_L"] = X(0.35f * s) * Z(-0.1f);
             f.rotations["UpperArm_R"] = X(-0.35f * s) * Z(0.1f);
             f.rotations["LowerArm_L"] = X(-0.25f);
             f.rotations["LowerArm_R"] = X(-0.25f);
             f.rotations["Hips"] = Y(0.08f * s);
             f.rotations["Chest"] = Y(-0.12f * s);
             // Two bobs per cycle, one for each step: highest as the legs pass each other, lowest
             // when they are furthest apart.
             f.hips.y = 0.015f * std::cos(2.0f * w);
             return f;
         }},
        {"female-interact-greet",
         [](float t, float L) {
             Frame f;
             const float e = Envelope(t, L, 0.6f);
             f.rotations["Chest"] = X(0.3f * e);
             f.rotations["Head"] = X(0.2f * e);
             // The 0.1 tilt is not eased, so at both ends the arms hang just as the idle clip
             // holds them at its start.
             f.rotations["UpperArm_R"] = X(-0.5f * e) * Z(0.1f);
             f.rotations["LowerArm_R"] = X(-1.5f * e);
             f.rotations["UpperArm_L"] = X(0.15f * e) * Z(-0.1f);
             return f;
         }},
        {"wave",
         [](float t, float L) {
             Frame f;
             const float e = Envelope(t, L, 0.4f);
             f.rotations["UpperArm_R"] = Z(-2.5f * e);
             // 2.2 waves a second; the forearm's angle swings between 0.15 and -0.75 once the arm
             // is up, and `e` brings it back to zero at the end.
             f.rotations["LowerArm_R"] = Z(-(0.3f + 0.45f * std::sin(2.0f * kPi * 2.2f * t)) * e);
             f.rotations["Head"] = Z(0.08f * e);
             f.rotations["Chest"] = Z(0.05f * e);
             return f;
         }},
        {"jump",
         [](float t, float L) {
             Frame f;
             // Two crouches: the take-off is deepest at 0.3 s and gone by 0.45, the landing is
             // deepest at 0.95 and eases out by the end. The clip must therefore be longer than
             // 0.95 s.
             const float crouch = Smooth(0.0f, 0.3f, t) * (1.0f - Smooth(0.3f, 0.45f, t)) +
                                  Smooth(0.8f, 0.95f, t) * (1.0f - Smooth(0.95f, L, t));
             // Half a sine wave between 0.35 and 0.85 s. At its top, t = 0.6, both crouches are
             // zero and the hips are 0.22 above their bind height.
             const float air = t > 0.35f && t < 0.85f ? std::sin(kPi * (t - 0.35f) / 0.5f) : 0.0f;
             f.hips.y = -0.1f * crouch + 0.22f * air;
             for (const char* side : {"_L", "_R"}) {
                 f.rotations[std::string("UpperLeg") + side] = X(-0.7f * crouch - 0.2f * air);
                 f.rotations[std::string("LowerLeg") + side] = X(1.2f * crouch + 0.3f * air);
             }
             ArmsUp(f, air, 2.3f, 0.2f);
             f.rotations["Chest"] = X(0.25f * crouch);
             return f;
         }},
        {"yoga",
         [](float t, float L) {  // the tree
             Frame f;
             const float e = Envelope(t, L, 1.0f);
             f.rotations["UpperLeg_L"] = Z(0.9f * e) * X(-0.4f * e);
             f.rotations["LowerLeg_L"] = X(2.0f * e);
             ArmsUp(f, e, 2.7f, 0.35f);
             f.rotations["Chest"] = Z(0.03f * std::sin(2.0f * kPi * t / 4.0f) * e);
             return f;
         }},
        {"yoga1",
         [](float t, float L) {  // the warrior
             Frame f;
             const float e = Envelope(t, L, 1.0f);
             f.rotations["UpperLeg_L"] = X(-0.75f * e);
             f.rotations["LowerLeg_L"] = X(0.85f * e);
             f.rotations["UpperLeg_R"] = X(0.45f * e);
             f.hips.y = -0.1f * e;
             ArmsUp(f, e, 1.45f, 0.0f);
             f.rotations["Head"] = Y(0.6f * e);
             return f;
         }},
        {"yoga2",
         [](float t, float L) {  // the side bend
             Frame f;
             const float e = Envelope(t, L, 1.0f);
             // The period is fixed at 5 s and need not fit the clip's length; multiplying by `e`
             // brings the bend to zero at both ends all the same.
             const float bend = std::sin(2.0f * kPi * t / 5.0f);
             f.rotations["Spine"] = Z(0.18f * bend * e);
             f.rotations["Chest"] = Z(0.25f * bend * e);
             ArmsUp(f, e, 2.8f, 0.2f);
             return f;
         }},
        {"yoga3",
         [](float t, float L) {  // the forward fold
             Frame f;
             const float e = Envelope(t, L, 1.5f);
             // The thighs turn back by as much as the hips tilt forward, because they inherit the
             // hips' rotation. This keeps the legs upright while the trunk folds.
             f.rotations["Hips"] = X(0.5f * e);
             f.rotations["UpperLeg_L"] = X(-0.5f * e);
             f.rotations["UpperLeg_R"] = X(-0.5f * e);
             f.rotations["Spine"] = X(0.4f * e);
             f.rotations["Chest"] = X(0.35f * e);
             f.rotations["Head"] = X(0.2f * e);
             f.rotations["UpperArm_L"] = X(-0.9f * e);
             f.rotations["UpperArm_R"] = X(-0.9f * e);
             f.hips.z = -0.06f * e;
             return f;
         }},
        {"yoga4",
         [](float t, float L) {  // the stretch, breathing
             Frame f;
             const float e = Envelope(t, L, 1.0f);
             const float breathe = 0.5f + 0.5f * std::sin(2.0f * kPi * t / 3.3f);
             ArmsUp(f, e, 2.6f + 0.2f * breathe, 0.1f);
             f.rotations["Chest"] = X(-0.12f * e * breathe);
             f.rotations["Head"] = X(-0.2f * e);
             return f;
         }},
        {"hiphopdance",
         [](float t, float L) {
             Frame f;
             const float e = Envelope(t, L, 0.6f);
             const float beat = std::sin(2.0f * kPi * 2.0f * t);
             // (1 + beat) * 0.5 maps the beat from -1..1 to 0..1, so the hips dip but do not rise
             // above the bind height. The legs below use the same factor, so the knees bend in
             // time with the dip.
             f.hips.y = -0.04f * (1.0f + beat) * 0.5f * e;
             f.rotations["Hips"] = Y(0.25f * std::sin(2.0f * kPi * t) * e);
             f.rotations["Chest"] = Z(0.1f * beat * e);
             f.rotations["UpperArm_L"] = X((-0.8f - 0.4f * beat) * e) * Z(0.3f * e);
             f.rotations["UpperArm_R"] = X((-0.8f + 0.4f * beat) * e) * Z(-0.3f * e);
             f.rotations["LowerArm_L"] = X(-1.3f * e);
             f.rotations["LowerArm_R"] = X(-1.3f * e);
             f.rotations["Head"] = X(0.12f * beat * e);
             for (const char* side : {"_L", "_R"}) {
                 f.rotations[std::string("UpperLeg") + side] = X(-0.25f * (1.0f + beat) * 0.5f * e);
                 f.rotations[std::string("LowerLeg") + side] = X(0.45f * (1.0f + beat) * 0.5f * e);
             }
             return f;
         }},
        {"female_ac_dance_01",
         [](float t, float L) {
             Frame f;
             const float e = Envelope(t, L, 0.6f);
             const float sway = std::sin(2.0f * kPi * 0.5f * t);
             f.hips.x = 0.05f * sway * e;
             f.rotations["Hips"] = Z(-0.1f * sway * e);
             f.rotations["Chest"] = Z(0.14f * sway * e);
             // The arms are half a period apart: at t = 0.5 and full envelope the left one is at
             // 2.4 and the right one at 0.4 from hanging.
             f.rotations["UpperArm_L"] = Z(e * (1.4f + 1.0f * std::sin(kPi * t)));
             f.rotations["UpperArm_R"] = Z(-e * (1.4f + 1.0f * std::sin(kPi * t + kPi)));
             f.rotations["LowerArm_L"] = Z(0.4f * e);
             f.rotations["LowerArm_R"] = Z(-0.4f * e);
             f.rotations["Head"] = Z(-0.1f * sway * e);
             return f;
         }},
        {"female_yown_idle",
         [](float t, float) {
             Frame f;
             // The times are fixed seconds, not shares of the length, so the clip must last at
             // least 4.5 s to end with the arms down.
             const float e = Smooth(0.3f, 1.3f, t) * (1.0f - Smooth(3.2f, 4.5f, t));
             ArmsUp(f, e, 2.7f, 0.6f);
             f.rotations["Head"] = X(-0.35f * e);
             f.rotations["Chest"] = X(-0.12f * e);
             f.rotations["Jaw"] = X(0.3f * e);
             return f;
         }},
        {"female_sit_down",
         [](float t, float L) {
             Frame f;
             // Ends with s = 1, the pose that the seated idle holds, so that clip can follow
             // without a jump in the legs. The length must exceed 0.4 s for the two edges to be in
             // order.
             const float s = Smooth(0.2f, L - 0.2f, t);
             Sit(f, s);
             // s * (1 - s) is zero at both ends and 0.25 halfway, so the back leans forward by up
             // to 0.15 on the way down and is straight again once seated.
             f.rotations["Spine"] = X(0.6f * s * (1.0f - s));
             return f;
         }},
        {"female_sit_down_idle",
         [](float t, float L) {
             Frame f;
             Sit(f, 1.0f);
             f.rotations["Chest"] = X(0.02f * std::sin(2.0f * kPi * t / L));
             f.rotations["Head"] = Y(0.12f * std::sin(2.0f * kPi * t / L));
             return f;
         }},
        {"female_stand_up",
         [](float t, float L) {
             Frame f;
             // Runs the sitting pose backwards, from 1 to 0, with twice the lean: up to 0.3
             // halfway.
             const float s = 1.0f - Smooth(0.1f, L - 0.2f, t);
             Sit(f, s);
             f.rotations["Spine"] = X(1.2f * s * (1.0f - s));
             return f;
         }},
        {"female_looking_around",
         [](float t, float L) {
             Frame f;
             const float e = Envelope(t, L, 0.8f);
             const float look = std::sin(2.0f * kPi * t / L);
             // The turns of chest, neck and head add up along the chain, to about 0.2 + 0.15 + 0.7
             // = 1.05 at the furthest point.
             f.rotations["Head"] = Y(0.7f * look * e) * X(-0.1f * e);
             f.rotations["Neck"] = Y(0.15f * look * e);
             f.rotations["Chest"] = Y(0.2f * look * e);
             return f;
         }},
    };
    return motions;
}

// Samples the named motion into frames, then turns the frames into one rotation channel per bone
// used and, if the hips shift, one translation channel. The model must already hold the skeleton's
// nodes, since channels point at them by index.
ContentModel::Animation BuildAnimation(const LumiGenerator::Clip& clip, const ContentModel& model, const Rig& rig) {
    auto motion = Motions().find(clip.name);
    if (motion == Motions().end()) throw std::runtime_error("no motion for the clip '" + clip.name + "'");
    constexpr float kRate = 10.0f;
    // Ten keys a second, with a shorter last step where needed: 1.25 s gives 13 steps, at 0 to 1.2
    // and then 1.25. The small subtraction stops a rounding error in a length such as 2.0 from
    // adding a nearly empty 21st step.
    const int steps = std::max(1, static_cast<int>(std::ceil(clip.length * kRate - 1e-4f)));
    std::vector<float> times;
    std::vector<Frame> frames;
    for (int i = 0; i <= steps; ++i) {
        // The last key sits exactly at the clip's length.
        const float t = i == steps ? clip.length : static_cast<float>(i) / kRate;
        times.push_back(t);
        frames.push_back(motion->second(t, clip.length));
    }
    // A bone named in a single frame gets a channel for the whole clip. The hips' translation is
    // left out if no frame moves them.
    std::map<std::string, bool> used;
    bool moves = false;
    for (const Frame& f : frames) {
        for (const auto& [bone, q] : f.rotations) used[bone] = true;
        if (f.hips != glm::vec3(0.0f)) moves = true;
    }
    ContentModel::Animation animation{clip.name, {}};
    // Channels in joint order, so the file does not depend on map order of bone names alone.
    for (const Joint& joint : Joints()) {
        // Walking the skeleton means that a bone name in a motion that is not in Joints() is
        // dropped without an error.
        if (!used.contains(joint.name)) continue;
        ContentModel::Channel channel{model.NodeIndex(joint.name), false, times, {}};
        glm::quat previous(1.0f, 0.0f, 0.0f, 0.0f);
        for (const Frame& f : frames) {
            auto found = f.rotations.find(joint.name);
            glm::quat q =
                found == f.rotations.end() ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f) : glm::normalize(found->second);
            // q and -q are the same rotation, but blending between opposite signs would take the
            // long way. Each key is compared with the one before it as already flipped, so the
            // choice carries through the channel.
            if (glm::dot(q, previous) < 0.0f) q = -q;  // the short way round between keys
            previous = q;
            channel.values.push_back({q.x, q.y, q.z, q.w});
        }
        animation.channels.push_back(std::move(channel));
    }
    if (moves) {
        ContentModel::Channel channel{model.NodeIndex("Hips"), true, times, {}};
        const glm::vec3 bind = rig.world.at("Hips");
        // A glTF channel replaces the node's translation rather than adding to it, so the bind
        // position is included. The hips' world position can serve as the local one because the
        // armature node sits at the origin.
        for (const Frame& f : frames) channel.values.push_back(glm::vec4(bind + f.hips, 0.0f));
        animation.channels.push_back(std::move(channel));
    }
    return animation;
}

}  // namespace

namespace {
// Her skeleton in its bind pose, as the model's skin.
Rig AddSkeleton(ContentModel& model) {
    // Adds the armature node and the joints below it, and returns the lookup that the mesh
    // builders use. Both models call this, so their joint indices agree.
    Rig rig;
    const int armature = model.AddNode("Armature", -1);
    for (const Joint& joint : Joints()) {
        const int parent = joint.parent ? model.NodeIndex(joint.parent) : armature;
        const glm::vec3 parentWorld = joint.parent ? rig.world.at(joint.parent) : glm::vec3(0.0f);
        // Nodes store positions relative to their parent: the spine at 1.00 under the hips at 0.90
        // becomes 0.10.
        const int node = model.AddNode(joint.name, parent, joint.world - parentWorld);
        // Must run before the joint is appended: the list's current size is the index that the
        // joint is about to get.
        rig.index[joint.name] = static_cast<std::uint32_t>(model.joints.size());
        rig.world[joint.name] = joint.world;
        model.joints.push_back(node);
        // No joint is rotated in the bind pose, so undoing its world position is the whole
        // inverse.
        model.inverseBindMatrices.push_back(glm::translate(glm::mat4(1.0f), -joint.world));
    }
    return rig;
}
}  // namespace

// A scarf on its own copy of the skeleton, with no body, sockets or animations. It is weighted to
// the same joints as the body, so the same pose bends both alike.
ContentModel LumiGenerator::TestPiece() {
    ContentModel model;
    const Rig rig = AddSkeleton(model);
    MeshBuilder b(kTestPiece);
    const glm::vec4 wool = Srgb(196, 52, 70), stripe = Srgb(245, 226, 170);
    // Six pairs of stripes as u goes from 0 to 1: u = 0.05 gives 0.3 and the red, u = 0.1 gives
    // 0.6 and the light colour.
    auto striped = [&](float u, float, const glm::vec3&) { return std::fmod(u * 6.0f, 1.0f) < 0.5f ? wool : stripe; };
    // A knitted ring snug around her neck, over the collar; it turns with the neck and the chest.
    b.SetBones({rig.Segment("Chest", "Neck"), rig.Segment("Neck", "Head")});
    std::vector<glm::vec3> ring;
    std::vector<glm::vec2> thickness;
    constexpr int kAround = 24;
    // Goes one step past the full circle: section 24 falls on section 0 and 25 on 1, so the tube
    // overlaps itself and no gap shows where it closes.
    for (int k = 0; k <= kAround + 1; ++k) {
        const float a = 2.0f * kPi * static_cast<float>(k) / kAround;
        ring.push_back({0.068f * std::sin(a), 1.335f + 0.006f * std::cos(a), 0.062f * std::cos(a) - 0.004f});
        thickness.push_back({0.022f, 0.02f});
    }
    b.Loft(ring, thickness, {0.0f, 1.0f, 0.0f}, 10, striped);
    // Its end hanging down her front to the chest.
    b.SetBones({rig.Segment("Chest", "Neck"), rig.Segment("Spine", "Chest")});
    b.Loft({{0.03f, 1.33f, 0.07f}, {0.035f, 1.27f, 0.105f}, {0.04f, 1.2f, 0.118f}, {0.042f, 1.15f, 0.116f},
            {0.043f, 1.14f, 0.116f}},
           {{0.0f, 0.0f}, {0.026f, 0.008f}, {0.028f, 0.008f}, {0.028f, 0.008f}, {0.0f, 0.0f}}, {1.0f, 0.0f, 0.0f}, 8,
           striped);
    model.meshes.push_back(b.Finish());
    // The mesh hangs on a root node of its own. For a skinned mesh glTF places the vertices by the
    // joints, so it need not sit under the armature.
    const int node = model.AddNode(kTestPiece, -1);
    model.nodes[static_cast<std::size_t>(node)].mesh = 0;
    model.nodes[static_cast<std::size_t>(node)].skinned = true;
    return model;
}

// The skeleton comes first, as sockets, meshes and animations refer to it. Meshes are appended in
// a fixed order: body and hair styles in full detail, then the same again reduced.
ContentModel LumiGenerator::Build(const Input& input) {
    ContentModel model;
    const Rig rig = AddSkeleton(model);
    // Sockets where accessories attach, each under the bone it follows.
    const std::vector<std::tuple<const char*, const char*, glm::vec3>> sockets = {
        {"Socket_Head", "Head", {0.0f, 0.22f, 0.0f}},
        {"Socket_Ear_L", "Ear_L", Ear(1.0f) * 0.05f},
        {"Socket_Ear_R", "Ear_R", Ear(-1.0f) * 0.05f},
        {"Socket_Wrist_L", "Hand_L", {0.0f, 0.0f, 0.0f}},
        {"Socket_Wrist_R", "Hand_R", {0.0f, 0.0f, 0.0f}},
        {"Socket_Thigh_L", "UpperLeg_L", {0.065f, -0.2f, 0.0f}},
        {"Socket_Thigh_R", "UpperLeg_R", {-0.065f, -0.2f, 0.0f}},
        {"Socket_Foot_L", "Foot_L", {0.0f, -0.03f, 0.06f}},
        {"Socket_Foot_R", "Foot_R", {0.0f, -0.03f, 0.06f}},
    };
    // Sockets are plain nodes: they follow their bone, but are not in the joint list, so no vertex
    // can be weighted to them. Offsets are relative to the bone.
    for (const auto& [name, bone, offset] : sockets) model.AddNode(name, model.NodeIndex(bone), offset);

    auto body = [&](float detail) {
        MeshBuilder b(detail < 1.0f ? std::string("Body") + kReduced : "Body");
        b.SetDetail(detail);
        // Fresh for each body, because the recorded ranges belong to one builder's vertices and
        // the counts differ with the detail. The head must be built before the morphs, and Finish
        // comes last.
        std::map<std::string, std::vector<MeshBuilder::Range>> parts;
        BuildHead(b, rig, parts);
        BuildBody(b, rig);
        BuildMorphs(b, parts, input);
        return b.Finish();
    };
    auto addSkinned = [&](engine::Mesh mesh) {
        // Copied out before the mesh is moved away, since the node still needs the name
        // afterwards.
        const std::string name = mesh.name;
        model.meshes.push_back(std::move(mesh));
        const int node = model.AddNode(name, -1);
        model.nodes[static_cast<std::size_t>(node)].mesh = static_cast<int>(model.meshes.size()) - 1;
        model.nodes[static_cast<std::size_t>(node)].skinned = true;
    };
    addSkinned(body(1.0f));
    for (const char* style : kHairStyles) addSkinned(BuildHair(rig, style));
    // The same shapes with about half the segments, for the lowest quality.
    addSkinned(body(kReducedDetail));
    for (const char* style : kHairStyles) addSkinned(BuildHair(rig, style, kReducedDetail));
    for (const Clip& clip : input.clips) model.animations.push_back(BuildAnimation(clip, model, rig));
    return model;
}

}  // namespace lumi::contentgen
