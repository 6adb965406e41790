#pragma once

#include "engine/MeshTexture.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumi::engine {

// A triangle mesh as the CPU holds it: what a glTF primitive or a generator gives, and what the
// renderer uploads once (keyed by `id`, which never changes for one Mesh). Every per-vertex
// array is either empty or as long as `positions`.
struct Mesh {
    struct MorphTarget {
        std::string name;
        std::vector<glm::vec3> positionDeltas;  // as long as positions
        std::vector<glm::vec3> normalDeltas;    // empty or as long as positions
    };

    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<glm::vec4> colors;       // linear RGBA, multiplied with the renderer's colour
    std::vector<glm::uvec4> joints;      // up to 4 joints per vertex, indices into the skin's bones
    std::vector<glm::vec4> weights;      // summing to 1 where joints are used
    std::vector<std::uint32_t> indices;  // triangles
    std::vector<MorphTarget> morphs;
    // The material's base colour: the factor and the picture (none: white) multiply the vertex
    // colours; the picture is read at `uvs`.
    glm::vec4 baseColor{1.0f};
    std::shared_ptr<const MeshTexture> baseColorTexture;
    std::uint64_t id = NextId();

    // The index of the morph target called `name`, or -1.
    int MorphIndex(const std::string& morphName) const {
        for (std::size_t i = 0; i < morphs.size(); ++i)
            if (morphs[i].name == morphName) return static_cast<int>(i);
        return -1;
    }

private:
    static std::uint64_t NextId() {
        static std::uint64_t next = 1;
        return next++;
    }
};

}  // namespace lumi::engine
