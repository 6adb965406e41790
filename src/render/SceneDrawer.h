#pragma once

#include "render/Gpu.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace lumi::engine {
class Camera;
class MeshRenderer;
class SkinnedMeshRenderer;
struct Mesh;
}  // namespace lumi::engine

namespace lumi::render {

// Draws every enabled MeshRenderer of the loaded scenes from a camera: vertex colours times
// the renderer's colour, a key light and ambient light; skinned meshes bend by up to 4 joints a
// vertex, morph targets shape them by their clamped weights. Static meshes go to the GPU once
// (by Mesh::id) and leave it a while after their last draw.
class SceneDrawer {
public:
    static constexpr int kMaxJoints = 64;  // 64 mat4s fit GL 3.3's smallest uniform space

    explicit SceneDrawer(Gpu& gpu);
    ~SceneDrawer();
    SceneDrawer(const SceneDrawer&) = delete;
    SceneDrawer& operator=(const SceneDrawer&) = delete;

    glm::vec3 keyLightDirection{-0.35f, -0.8f, -0.5f};  // the way the light travels
    glm::vec4 keyLightColor{0.85f, 0.82f, 0.78f, 1.0f};
    glm::vec4 ambientColor{0.38f, 0.38f, 0.42f, 1.0f};

    // Draws into the current pass, whose size gives the aspect.
    void Draw(const engine::Camera& camera, float aspect);

    // Meshes held on the GPU now (for tests of the cache).
    std::size_t CachedMeshes() const { return meshes_.size(); }
    std::uint64_t Uploads() const { return uploads_; }

private:
    struct GpuMesh {
        Gpu::Buffer shape;       // positions and normals as authored
        Gpu::Buffer morphed;     // positions and normals with the morphs applied (dynamic)
        Gpu::Buffer attributes;  // colour, joints, weights
        Gpu::Buffer indices;
        int indexCount = 0;
        std::uint64_t lastFrame = 0;
    };

    GpuMesh& Upload(const engine::Mesh& mesh);
    // The shape buffer to draw with: the authored one, or the morphed one refreshed.
    Gpu::Buffer Shape(const engine::Mesh& mesh, GpuMesh& gpuMesh, const std::vector<float>& weights);
    void Evict();

    Gpu& gpu_;
    Gpu::Shader shader_;
    Gpu::Pipeline pipeline_;
    // By id and by address: a copy of a Mesh keeps its id, yet may hold other vertices.
    struct Key {
        std::uint64_t id;
        const engine::Mesh* mesh;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()(k.id) ^ (std::hash<const void*>()(k.mesh) << 1);
        }
    };
    std::unordered_map<Key, GpuMesh, KeyHash> meshes_;
    std::vector<float> scratch_;
    std::vector<glm::mat4> joints_;
    std::uint64_t frame_ = 0;
    std::uint64_t uploads_ = 0;
};

}  // namespace lumi::render
