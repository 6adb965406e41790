#pragma once

#include "render/Gpu.h"

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace lumi::engine {
class Camera;
class GameObject;
class MeshRenderer;
class SkinnedMeshRenderer;
struct Mesh;
struct MeshTexture;
}  // namespace lumi::engine

namespace lumi::render {

// Draws the loaded scenes from a camera: every enabled MeshRenderer in its vertex colours times
// its base colour (factor and picture) and the renderer's colour, lit by a key light (with its shadows when a shadow map was prepared),
// ambient light and the brightest PointLight; skinned meshes bend by up to 4 joints a vertex,
// morph targets shape them by their clamped weights, meshes marked to sway bend with the Wind.
// Then MeshGlow shells and ParticleEmitter sprites, added onto the picture. Static meshes go to
// the GPU once (by Mesh::id) and leave it a while after their last draw.
class SceneDrawer {
public:
    static constexpr int kMaxJoints = 64;  // 64 mat4s fit GL 3.3's smallest uniform space
    // Half the width of the stretch of scene the shadow map covers, in metres.
    static constexpr float kShadowReach = 8.0f;

    explicit SceneDrawer(Gpu& gpu);
    ~SceneDrawer();
    SceneDrawer(const SceneDrawer&) = delete;
    SceneDrawer& operator=(const SceneDrawer&) = delete;

    glm::vec3 keyLightDirection{-0.35f, -0.8f, -0.5f};  // the way the light travels
    glm::vec4 keyLightColor{0.85f, 0.82f, 0.78f, 1.0f};
    glm::vec4 ambientColor{0.38f, 0.38f, 0.42f, 1.0f};

    // Outside any pass, before Draw: gathers the frame's meshes and renders the key light's
    // shadow map of that size (0: no shadows), filtered wider when `softShadows`.
    void Prepare(const engine::Camera& camera, int shadowMapSize, bool softShadows);
    // Draws into the current pass, whose size gives the aspect; `wideGlow` adds the glows' halo.
    void Draw(const engine::Camera& camera, float aspect, bool wideGlow = true);

    // Meshes held on the GPU now (for tests of the cache).
    std::size_t CachedMeshes() const { return meshes_.size(); }
    std::uint64_t Uploads() const { return uploads_; }
    std::size_t DrawnParticles() const { return drawnParticles_; }
    // How often the still shadow casters' depth has been drawn (for tests of the shadow cache).
    std::uint64_t StillShadowDraws() const { return stillDraws_; }

private:
    struct GpuMesh {
        Gpu::Buffer shape;       // positions and normals as authored
        Gpu::Buffer attributes;  // colour, joints, weights
        Gpu::Buffer indices;
        int indexCount = 0;
        float bottom = 0.0f, height = 0.0f;  // of the positions, for the wind's bend
        glm::vec3 centre{0.0f};              // of the positions' bounds, and their half diagonal
        float radius = 0.0f;
        glm::vec4 baseColor{1.0f};
        std::shared_ptr<const engine::MeshTexture> texture;  // held while the mesh is
        glm::vec4 textureMean{1.0f};  // the picture's mean colour, drawn in its place when pictures are off
        std::uint64_t lastFrame = 0;
    };
    struct CachedTexture {
        Gpu::Image image;
        std::uint64_t lastFrame = 0;
    };
    struct Morphed {
        Gpu::Buffer buffer;
        std::uint64_t lastFrame = 0;
    };
    // One mesh to draw this frame, with what its passes share.
    struct Item {
        engine::MeshRenderer* renderer;
        GpuMesh* gpu;
        Gpu::Buffer shape;
        glm::mat4 model;
        int joints;  // index into jointSets_, -1 when not skinned
        glm::vec3 sway;
    };

    GpuMesh& Upload(const engine::Mesh& mesh);
    // The shape buffer to draw with: the authored one, or the renderer's own with its morphs.
    Gpu::Buffer Shape(const engine::MeshRenderer& renderer, const engine::Mesh& mesh, const GpuMesh& gpuMesh,
                      const std::vector<float>& weights);
    // A mesh picture on the GPU (uploaded on first use), or white when there is none.
    Gpu::Image Texture(const engine::MeshTexture* texture);
    void Collect();
    void SortFrontToBack(const glm::vec3& eye);
    // `picture` is bound beside the shadow map, when that is bound.
    void Bind(const Item& item, bool withShadowMap, Gpu::Image picture = {});
    void DrawGlows(const glm::mat4& viewProjection, const glm::vec3& eye, bool wide);
    // The item drawn from its renderer's reduced twin, when it has one that takes its morphs.
    Item Reduced(const Item& item);
    void DrawParticles(const engine::Camera& camera, const glm::mat4& viewProjection);
    void DestroyShadowMap();
    void Evict();
    static bool IsUnder(const engine::GameObject* object, const engine::GameObject* root);

    Gpu& gpu_;
    // The picture's, by shadow mode (none, one tap, filtered; or lit per vertex) and whether the
    // mesh has a picture of its own.
    static constexpr int kShadingModes = 4, kVertexLit = 3;
    Gpu::Shader shaders_[kShadingModes][2], shadowShader_, glowShader_, particleShader_;
    Gpu::Pipeline pipelines_[kShadingModes][2], shadowPipeline_, glowPipeline_, additiveParticles_, blendedParticles_;
    // By id and by address: a copy of a Mesh keeps its id, yet may hold other vertices.
    struct Key {
        std::uint64_t id;
        const void* address;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()(k.id) ^ (std::hash<const void*>()(k.address) << 1);
        }
    };
    std::unordered_map<Key, GpuMesh, KeyHash> meshes_;
    std::unordered_map<Key, CachedTexture, KeyHash> textures_;
    // By renderer and mesh: a renderer's halo reshapes its reduced twin beside its own mesh.
    std::unordered_map<Key, Morphed, KeyHash> morphed_;
    std::vector<Item> items_;
    std::vector<std::size_t> order_;
    std::vector<std::vector<glm::mat4>> jointSets_;
    std::vector<float> scratch_, particleScratch_;
    Gpu::Buffer particleBuffer_;
    Gpu::Image shadowMap_, noShadow_, white_;
    Gpu::Pass shadowPass_;
    // The still casters' depth, drawn again only when they, the light's view or the map change;
    // each frame's map starts as a copy of it and adds the casters that move.
    struct StillCaster {
        const engine::MeshRenderer* renderer;
        const GpuMesh* gpu;
        glm::mat4 model;
        bool operator==(const StillCaster&) const = default;
    };
    Gpu::Image stillMap_;
    Gpu::Pass stillPass_;
    std::vector<StillCaster> stillCasters_, frameStill_;
    glm::mat4 stillViewProjection_{0.0f};
    std::vector<std::size_t> frameStillItems_, frameMoving_;  // this frame's, by index into items_
    // Casters once seen to move between frames, by the frame last seen: drawn every frame since.
    std::unordered_map<const engine::MeshRenderer*, std::uint64_t> movers_;
    std::uint64_t stillDraws_ = 0;
    int shadowSize_ = 0;
    int shadowMode_ = 0;  // this frame's: 0 none, 1 one tap, 2 filtered
    glm::mat4 lightViewProjection_{1.0f};
    float shadowBias_ = 0.002f;
    bool prepared_ = false;
    std::size_t drawnParticles_ = 0;
    std::uint64_t frame_ = 0;
    std::uint64_t uploads_ = 0;
};

}  // namespace lumi::render
