/*
 * Builds one mesh out of parametric parts, appending vertices and triangles to a shared mesh_.
 * Grid, Ellipsoid and Loft reduce their counts through Fewer and hand a surface function to Sheet,
 * which samples it, orients the triangles and then smooths the normals; Box writes its faces
 * directly. Each part returns the half-open vertex range it filled, which Morph takes to displace
 * just that part. Vertices are weighted as they are added, so bones_ has to be in place before the
 * first part. Finish comes last, because it pads the morphs to the final vertex count.
 */
#include "MeshBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <tuple>

namespace lumi::contentgen {

namespace {

// Projects p onto the segment and clamps to its ends. A zero-length segment takes t = 0, so it
// acts as the point a and avoids a division by zero.
float SegmentDistance(const glm::vec3& p, const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 ab = b - a;
    const float length2 = glm::dot(ab, ab);
    const float t = length2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// Positions equal up to rounding, so seams and poles share one normal.
std::tuple<long, long, long> Key(const glm::vec3& p) {
    // Rounds to a grid of 0.00001 units, so a tiny negative coordinate and zero also give the same
    // key.
    return {std::lround(p.x * 1e5f), std::lround(p.y * 1e5f), std::lround(p.z * 1e5f)};
}

}  // namespace

// Converts 0-255 sRGB channels to linear values; alpha passes through unchanged. For example, 128
// is 0.502 in sRGB and becomes about 0.216.
glm::vec4 Srgb(int r, int g, int b, float a) {
    auto linear = [](int c) {
        const float s = static_cast<float>(c) / 255.0f;
        return s <= 0.04045f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
    };
    return {linear(r), linear(g), linear(b), a};
}

MeshBuilder::MeshBuilder(std::string name) { mesh_.name = std::move(name); }

MeshBuilder::ColorFn MeshBuilder::Solid(const glm::vec4& color) {
    return [color](float, float, const glm::vec3&) { return color; };
}

// Appends one joints and one weights entry per vertex, keeping those arrays parallel to positions.
// With no bones it appends nothing, so the mesh stays unskinned.
void MeshBuilder::Weigh(const glm::vec3& p) {
    if (bones_.empty()) return;
    std::vector<std::pair<float, std::uint32_t>> scored;
    for (const BoneSegment& bone : bones_) {
        // The small constant keeps the weight finite for a vertex lying on the bone. At distances
        // 0.1 and 0.2 the weights are about 9803 and 622, so the farther bone gets about 6%; at
        // 0.4 instead it would get about 0.4% and be dropped below.
        const float d = SegmentDistance(p, bone.a, bone.b);
        // Falls steeply with distance: a vertex follows its nearest bone, blended near joints.
        const float w = 1.0f / std::pow(d * d + 1e-4f, 2.0f);
        // A joint may own several segments. Only its strongest one counts, so it neither gains
        // extra pull nor fills two of the four slots.
        auto same = std::find_if(scored.begin(), scored.end(), [&](auto& s) { return s.second == bone.joint; });
        if (same != scored.end())
            same->first = std::max(same->first, w);
        else
            scored.push_back({w, bone.joint});
    }
    // Stable, so equally weighted joints keep the order of bones_ and the result is repeatable.
    std::stable_sort(scored.begin(), scored.end(), [](auto& x, auto& y) { return x.first > y.first; });
    if (scored.size() > 4) scored.resize(4);
    float total = 0.0f;
    for (auto& s : scored) total += s.first;
    glm::uvec4 joints(0u);
    glm::vec4 weights(0.0f);
    float sum = 0.0f;
    for (std::size_t i = 0; i < scored.size(); ++i) {
        joints[static_cast<int>(i)] = scored[i].second;
        // Tiny shares are dropped so every weight kept is meaningful.
        const float w = scored[i].first / total;
        weights[static_cast<int>(i)] = w < 0.01f ? 0.0f : w;
        sum += weights[static_cast<int>(i)];
    }
    // Restores a total of 1 after the drops. The sum can't be zero: the largest of at most four
    // shares is at least 0.25.
    weights /= sum;
    mesh_.joints.push_back(joints);
    mesh_.weights.push_back(weights);
}

// Scales a count by detail_ but not below least, and never raises it. At detail 0.5 with least 6,
// 24 becomes 12, 8 becomes 6, and 5 stays 5.
int MeshBuilder::Fewer(int count, int least) const {
    if (detail_ >= 1.0f) return count;
    return std::max(std::min(count, least), static_cast<int>(std::lround(static_cast<float>(count) * detail_)));
}

// A closed surface keeps at least six steps around so that it still reads as round; an open one
// can go down to two.
MeshBuilder::Range MeshBuilder::Grid(int nu, int nv, bool closedU,
                                     const std::function<glm::vec3(float, float)>& surface, const ColorFn& color,
                                     bool facingIn) {
    return Sheet(Fewer(nu, closedU ? 6 : 2), Fewer(nv, 2), closedU, surface, color, facingIn);
}

// Takes nu and nv as final, so callers apply Fewer themselves. It adds (nu + 1) * (nv + 1)
// vertices, row by row along v.
MeshBuilder::Range MeshBuilder::Sheet(int nu, int nv, bool closedU,
                                      const std::function<glm::vec3(float, float)>& surface, const ColorFn& color,
                                      bool facingIn) {
    Range range{static_cast<std::uint32_t>(mesh_.positions.size()), 0};
    const std::size_t firstIndex = mesh_.indices.size();
    for (int j = 0; j <= nv; ++j) {
        for (int i = 0; i <= nu; ++i) {
            // The last column of a closed surface samples u = 0 again, so its positions match the
            // first column exactly. It remains a separate vertex because its texture coordinate is
            // 1 instead of 0.
            const float u = static_cast<float>(closedU && i == nu ? 0 : i) / static_cast<float>(nu);
            const float v = static_cast<float>(j) / static_cast<float>(nv);
            const glm::vec3 p = surface(u, v);
            mesh_.positions.push_back(p);
            mesh_.normals.push_back(glm::vec3(0.0f));
            mesh_.uvs.push_back({static_cast<float>(i) / static_cast<float>(nu), v});
            mesh_.colors.push_back(color(u, v, p));
            Weigh(p);
        }
    }
    range.end = static_cast<std::uint32_t>(mesh_.positions.size());
    const auto at = [&](int i, int j) { return range.first + static_cast<std::uint32_t>(j * (nu + 1) + i); };
    auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        const glm::vec3 n =
            glm::cross(mesh_.positions[b] - mesh_.positions[a], mesh_.positions[c] - mesh_.positions[a]);
        if (glm::dot(n, n) < 1e-14f) return;  // collapsed at a pole or a closed end
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
    };
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    }
    // Orientation must come before smoothing, since the normals are taken from the triangle
    // winding.
    Orient(firstIndex, range, facingIn);
    SmoothNormals(firstIndex, range);
    return range;
}

// v runs from the +Y pole to the -Y pole and u goes around. Radii are applied before the rotation,
// so they lie along the ellipsoid's own axes.
MeshBuilder::Range MeshBuilder::Ellipsoid(const glm::vec3& center, const glm::vec3& radii, const glm::quat& rotation,
                                          int segments, int rings, const ColorFn& color) {
    const float pi = std::numbers::pi_v<float>;
    return Sheet(
        Fewer(segments, 6), Fewer(rings, 3), true,
        [&](float u, float v) {
            const float theta = v * pi, phi = u * 2.0f * pi;
            const glm::vec3 unit(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            return center + rotation * (unit * radii);
        },
        color, false);
}

// Sweeps an elliptical ring along the path. It needs at least two points, one radii entry per
// point, and a side that is never parallel to the path.
MeshBuilder::Range MeshBuilder::Loft(const std::vector<glm::vec3>& path, const std::vector<glm::vec2>& radii,
                                     const glm::vec3& side, int segments, const ColorFn& color) {
    const float pi = std::numbers::pi_v<float>;
    const int last = static_cast<int>(path.size()) - 1;
    // The ring count isn't reduced, so v * last lands on a path point for each ring and the path
    // keeps its shape at lower detail.
    return Sheet(
        Fewer(segments, 6), last, true,
        [&](float u, float v) {
            const int k = static_cast<int>(std::lround(v * static_cast<float>(last)));
            // The direction comes from the neighbours on both sides, or from the single neighbour
            // at an end.
            const glm::vec3 tangent = glm::normalize(path[static_cast<std::size_t>(std::min(k + 1, last))] -
                                                     path[static_cast<std::size_t>(std::max(k - 1, 0))]);
            // Removes the part of side that runs along the path, leaving a ring axis perpendicular
            // to it; r.x is measured along this axis and r.y across it.
            const glm::vec3 x = glm::normalize(side - tangent * glm::dot(side, tangent));
            const glm::vec3 y = glm::cross(tangent, x);
            const float phi = u * 2.0f * pi;
            const glm::vec2 r = radii[static_cast<std::size_t>(k)];
            return path[static_cast<std::size_t>(k)] + x * (r.x * std::cos(phi)) + y * (r.y * std::sin(phi));
        },
        color, false);
}

// Each face has four vertices of its own, 24 in all, so the edges stay hard. Detail doesn't affect
// it.
MeshBuilder::Range MeshBuilder::Box(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation,
                                    const glm::vec4& color) {
    Range range{static_cast<std::uint32_t>(mesh_.positions.size()), 0};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            glm::vec3 n(0.0f);
            n[axis] = sign;
            glm::vec3 a(0.0f), b(0.0f);
            a[(axis + 1) % 3] = 1.0f;
            b[(axis + 2) % 3] = 1.0f;
            if (sign < 0.0f) std::swap(a, b);  // counter-clockwise seen from outside
            const std::uint32_t base = static_cast<std::uint32_t>(mesh_.positions.size());
            const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& c : corners) {
                const glm::vec3 local = (n + a * c[0] + b * c[1]) * halfExtents;
                const glm::vec3 p = center + rotation * local;
                mesh_.positions.push_back(p);
                mesh_.normals.push_back(rotation * n);
                mesh_.uvs.push_back({(c[0] + 1.0f) * 0.5f, (c[1] + 1.0f) * 0.5f});
                mesh_.colors.push_back(color);
                Weigh(p);
            }
            mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    range.end = static_cast<std::uint32_t>(mesh_.positions.size());
    return range;
}

// Sums, over the part's triangles, how far each faces away from the centroid, weighted by area. If
// the overall sign disagrees with facingIn, every triangle is flipped, so a surface function may
// run in either direction.
void MeshBuilder::Orient(std::size_t firstIndex, Range range, bool facingIn) {
    glm::vec3 centroid(0.0f);
    for (std::uint32_t i = range.first; i < range.end; ++i) centroid += mesh_.positions[i];
    centroid /= static_cast<float>(range.end - range.first);
    float outward = 0.0f;
    for (std::size_t t = firstIndex; t + 2 < mesh_.indices.size(); t += 3) {
        const glm::vec3& a = mesh_.positions[mesh_.indices[t]];
        const glm::vec3& b = mesh_.positions[mesh_.indices[t + 1]];
        const glm::vec3& c = mesh_.positions[mesh_.indices[t + 2]];
        outward += glm::dot(glm::cross(b - a, c - a), (a + b + c) / 3.0f - centroid);
    }
    if ((outward < 0.0f) != facingIn)
        for (std::size_t t = firstIndex; t + 2 < mesh_.indices.size(); t += 3)
            std::swap(mesh_.indices[t + 1], mesh_.indices[t + 2]);
}

// Sums face normals per position instead of per vertex, which hides the seam of a closed surface.
// Only this part's triangles contribute, so touching parts keep separate shading.
void MeshBuilder::SmoothNormals(std::size_t firstIndex, Range range) {
    std::map<std::tuple<long, long, long>, glm::vec3> shared;
    for (std::size_t t = firstIndex; t + 2 < mesh_.indices.size(); t += 3) {
        const glm::vec3& a = mesh_.positions[mesh_.indices[t]];
        const glm::vec3& b = mesh_.positions[mesh_.indices[t + 1]];
        const glm::vec3& c = mesh_.positions[mesh_.indices[t + 2]];
        const glm::vec3 n = glm::cross(b - a, c - a);  // area-weighted
        for (int k = 0; k < 3; ++k) shared[Key(mesh_.positions[mesh_.indices[t + static_cast<std::size_t>(k)]])] += n;
    }
    for (std::uint32_t i = range.first; i < range.end; ++i) {
        auto found = shared.find(Key(mesh_.positions[i]));
        const glm::vec3 n = found == shared.end() ? glm::vec3(0.0f) : found->second;
        // A vertex whose triangles were all dropped or cancel out gets straight up, because
        // normalizing zero would give NaN.
        mesh_.normals[i] = glm::dot(n, n) > 0.0f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
    }
}

// Fixes the morph's place in the output order at its first mention. One that is declared but never
// shaped still comes out, with zero deltas.
void MeshBuilder::DeclareMorph(const std::string& name) {
    if (morphs_.contains(name)) return;
    morphOrder_.push_back(name);
    morphs_[name];
}

// Deltas are computed from the unmorphed positions and added up, so repeated calls on the same
// range accumulate.
void MeshBuilder::Morph(const std::string& name, Range range, const std::function<glm::vec3(const glm::vec3&)>& delta) {
    DeclareMorph(name);
    auto& deltas = morphs_[name];
    if (deltas.size() < range.end) deltas.resize(range.end, glm::vec3(0.0f));
    for (std::uint32_t i = range.first; i < range.end; ++i) deltas[i] += delta(mesh_.positions[i]);
}

// Works on a copy, leaving the builder's own mesh without the morph targets.
engine::Mesh MeshBuilder::Finish() {
    engine::Mesh mesh = mesh_;
    for (const std::string& name : morphOrder_) {
        engine::Mesh::MorphTarget target;
        target.name = name;
        target.positionDeltas = morphs_[name];
        // Vertices added after the last Morph call have no entry yet; they get zero deltas so that
        // each target covers the whole mesh.
        target.positionDeltas.resize(mesh.positions.size(), glm::vec3(0.0f));
        mesh.morphs.push_back(std::move(target));
    }
    return mesh;
}

}  // namespace lumi::contentgen
