#pragma once

#include "engine/Mesh.h"

#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace lumi::contentgen {

// Builds one engine Mesh from smooth generated surfaces: grids over (u, v) such as ellipsoids
// and lofts along a path. Each surface gets smooth normals (welded across its seams), the
// part's colour, and skin weights from the bones chosen for it (nearest bone segments, at most
// four, summing to 1). Morph deltas are added per vertex by name.
class MeshBuilder {
public:
    struct Range {
        std::uint32_t first = 0, end = 0;  // vertices [first, end)
    };
    struct BoneSegment {
        std::uint32_t joint = 0;
        glm::vec3 a{0.0f}, b{0.0f};
    };
    using ColorFn = std::function<glm::vec4(float u, float v, const glm::vec3& p)>;

    explicit MeshBuilder(std::string name);

    // The bones the following surfaces are weighted to; none leaves the mesh unskinned.
    void SetBones(std::vector<BoneSegment> bones) { bones_ = std::move(bones); }
    // A share of the segments and rings the surfaces are asked for (1: all of them): the same
    // shapes as a reduced mesh for the lowest quality. A loft keeps one ring per path point.
    void SetDetail(float detail) { detail_ = detail; }

    // A grid of (nu+1) x (nv+1) vertices; u wraps around when `closedU`. Its faces point away from
    // its centre, or towards it when `facingIn` (a sky seen from inside).
    Range Grid(int nu, int nv, bool closedU, const std::function<glm::vec3(float u, float v)>& surface,
               const ColorFn& color, bool facingIn = false);
    Range Ellipsoid(const glm::vec3& center, const glm::vec3& radii, const glm::quat& rotation, int segments, int rings,
                    const ColorFn& color);
    // Elliptic cross-sections (x along `side`, y along the other normal) along a path; a zero
    // radius at an end closes it.
    Range Loft(const std::vector<glm::vec3>& path, const std::vector<glm::vec2>& radii, const glm::vec3& side,
               int segments, const ColorFn& color);

    // A flat-shaded box (furniture, walls): corners keep their faces' own normals.
    Range Box(const glm::vec3& center, const glm::vec3& halfExtents, const glm::quat& rotation, const glm::vec4& color);

    // Adds `delta(position)` of every vertex in `range` to the morph `name`.
    void Morph(const std::string& name, Range range, const std::function<glm::vec3(const glm::vec3& p)>& delta);
    // Declares a morph so it exists (in this order) even where no vertex moves.
    void DeclareMorph(const std::string& name);

    std::size_t TriangleCount() const { return mesh_.indices.size() / 3; }
    engine::Mesh Finish();

    static ColorFn Solid(const glm::vec4& color);

private:
    Range Sheet(int nu, int nv, bool closedU, const std::function<glm::vec3(float u, float v)>& surface,
                const ColorFn& color, bool facingIn);
    int Fewer(int count, int least) const;
    void Weigh(const glm::vec3& p);
    void Orient(std::size_t firstIndex, Range range, bool facingIn);
    void SmoothNormals(std::size_t firstIndex, Range range);

    engine::Mesh mesh_;
    std::vector<BoneSegment> bones_;
    float detail_ = 1.0f;
    std::vector<std::string> morphOrder_;
    std::map<std::string, std::vector<glm::vec3>> morphs_;
};

// sRGB 0..255 to the linear colours meshes hold.
glm::vec4 Srgb(int r, int g, int b, float a = 1.0f);

}  // namespace lumi::contentgen
