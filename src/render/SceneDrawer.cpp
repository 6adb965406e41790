#include "render/SceneDrawer.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Mesh.h"
#include "engine/MeshGlow.h"
#include "engine/ParticleEmitter.h"
#include "engine/PointLight.h"
#include "engine/QualitySettings.h"
#include "engine/SkinnedMeshRenderer.h"
#include "engine/Wind.h"

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace lumi::render {

namespace {

// A mesh not drawn for ten seconds' worth of frames has most likely been released.
constexpr std::uint64_t kIdleFrames = 600;
// Shared by the picture and the shadow map, so both bend a skinned mesh alike.
constexpr const char* kSkinning = R"(
in vec3 aPosition;
in vec3 aNormal;
in vec4 aColor;
in vec4 aJoints;
in vec4 aWeights;
in vec2 aUv;
uniform mat4 uModel;
uniform int uSkinned;
uniform mat4 uJoints[64];
uniform vec4 uSway;  // xyz: the wind's bend at the mesh's top, w: the mesh's lowest y
uniform float uSwayHeight;
mat4 ModelMatrix() {
    if (uSkinned != 1) return uModel;
    return uModel * (aWeights.x * uJoints[int(aJoints.x)] + aWeights.y * uJoints[int(aJoints.y)] +
                     aWeights.z * uJoints[int(aJoints.z)] + aWeights.w * uJoints[int(aJoints.w)]);
}
// World position of the vertex, `push` metres out along its normal, bent by the wind.
vec4 WorldPosition(mat4 model, float push) {
    vec4 world = model * vec4(aPosition + aNormal * push, 1.0);
    if (uSwayHeight > 0.0) {
        float up = clamp((aPosition.y - uSway.w) / uSwayHeight, 0.0, 1.0);
        world.xyz += uSway.xyz * up * up;  // rooted at the bottom, bending most at the top
    }
    return world;
}
)";

// The key light, ambient light and the point light on a surface, `lit` the key light's share
// that reaches it (1 = no shadow). Per pixel, or per vertex where the quality asks for it.
constexpr const char* kLighting = R"(
uniform vec4 uLightDirection;
uniform vec4 uLightColor;
uniform vec4 uAmbient;
uniform vec4 uPointLightPosition;  // w: range in metres, 0 = none
uniform vec4 uPointLightColor;     // rgb times intensity
vec3 Light(vec3 normal, vec3 world, float lit) {
    float len = length(normal);
    vec3 n = len > 1e-5 ? normal / len : vec3(0.0);
    // Both faces are lit alike: generated meshes need not agree on winding.
    float diffuse = len > 1e-5 ? abs(dot(n, -uLightDirection.xyz)) : 1.0;
    vec3 light = uAmbient.rgb + uLightColor.rgb * diffuse * (0.35 + 0.65 * lit);
    if (uPointLightPosition.w > 0.0) {
        vec3 toLight = uPointLightPosition.xyz - world;
        float d = length(toLight);
        float fall = clamp(1.0 - d / uPointLightPosition.w, 0.0, 1.0);
        float facing = len > 1e-5 && d > 1e-5 ? abs(dot(n, toLight / d)) : 1.0;
        light += uPointLightColor.rgb * fall * fall * facing;
    }
    return light;
}
)";

constexpr const char* kVertexMain = R"(
uniform mat4 uViewProjection;
uniform mat4 uLightViewProjection;
out vec3 vNormal;
out vec4 vColor;
out vec4 vLight;
out vec3 vWorld;
out vec2 vUv;
out vec3 vLit;
void main() {
    mat4 model = ModelMatrix();
    vec4 world = WorldPosition(model, 0.0);
    vWorld = world.xyz;
    vNormal = mat3(model) * aNormal;
    vColor = aColor;
    vUv = aUv;
    vLight = uLightViewProjection * world;
#if VERTEX_LIT
    vLit = Light(vNormal, vWorld, 1.0);
#else
    vLit = vec3(1.0);
#endif
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* kShadowVertexMain = R"(
uniform mat4 uLightViewProjection;
void main() { gl_Position = uLightViewProjection * WorldPosition(ModelMatrix(), 0.0); }
)";

constexpr const char* kShadowFragmentShader = R"(#version 330 core
void main() {}
)";

// Compiled once per shadow mode (SHADOWS 0, 1 or 2, or 3: lit per vertex, without shadows) and
// with or without a picture (TEXTURED): a software rasteriser pays for every instruction of a
// branch it cannot prove unused, so the lit picture without shadows or a picture must not carry
// their code.
constexpr const char* kFragmentShader = R"(
in vec3 vNormal;
in vec4 vColor;
in vec4 vLight;
in vec3 vLit;
uniform vec4 uColor;
uniform float uShadowTexel;
uniform float uShadowBias;
uniform sampler2DShadow uShadowMap;
uniform sampler2D uBaseTexture;
uniform vec4 uBaseColor;
in vec3 vWorld;
in vec2 vUv;
out vec4 fragColor;
float Lit() {
#if SHADOWS == 0 || SHADOWS == 3
    return 1.0;
#else
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0 || p.z > 1.0) return 1.0;
    float reference = p.z - uShadowBias;
#if SHADOWS == 1
    return texture(uShadowMap, vec3(p.xy, reference));
#else
    // Three filtered taps on a circle a texel and a half out, a third of a turn apart: each
    // blends four comparisons, so the edge is soft over about four texels whichever way it runs,
    // for three reads, which a software rasteriser pays for at every pixel drawn.
    float t = uShadowTexel * 1.5;
    return (texture(uShadowMap, vec3(p.xy + vec2(0.0, t), reference)) +
            texture(uShadowMap, vec3(p.xy + vec2(-0.866 * t, -0.5 * t), reference)) +
            texture(uShadowMap, vec3(p.xy + vec2(0.866 * t, -0.5 * t), reference))) * (1.0 / 3.0);
#endif
#endif
}
void main() {
    vec4 base = vColor * uColor * uBaseColor;
#if TEXTURED
    base *= texture(uBaseTexture, vUv);
#endif
#if VERTEX_LIT
    fragColor = vec4(base.rgb * vLit, base.a);
#else
    fragColor = vec4(base.rgb * Light(vNormal, vWorld, Lit()), base.a);
#endif
}
)";

// The glow is the far side of a shell around the mesh, pushed out along the normals; its near
// side is pulled in under her skin instead. Wherever the mesh stands in front of the shell the
// depth test hides it, so it shows only as a halo just outside her outline, whatever way the
// mesh's triangles wind, and without a discard that would cost every hidden fragment its shading.
constexpr const char* kGlowVertexMain = R"(
uniform mat4 uViewProjection;
uniform vec4 uEye;
uniform float uPush;
out float vRim;
void main() {
    mat4 model = ModelMatrix();
    vec4 world = WorldPosition(model, 0.0);
    vec3 n = normalize(mat3(model) * aNormal + vec3(1e-6));
    float facing = dot(n, normalize(uEye.xyz - world.xyz));
    world.xyz += n * (facing > 0.0 ? -uPush : uPush);
    vRim = 1.0 - abs(facing);
    gl_Position = uViewProjection * world;
}
)";

constexpr const char* kGlowFragmentShader = R"(#version 330 core
in float vRim;
uniform vec4 uGlowColor;
uniform float uFalloff;
out vec4 fragColor;
void main() { fragColor = vec4(uGlowColor.rgb * pow(clamp(vRim, 0.0, 1.0), uFalloff), 1.0); }
)";

constexpr const char* kParticleVertexShader = R"(#version 330 core
in vec3 aPosition;
in vec2 aCorner;
in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vCorner;
out vec4 vColor;
void main() {
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

constexpr const char* kParticleFragmentShader = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
uniform int uAdditive;
out vec4 fragColor;
void main() {
    float fade = clamp(1.0 - dot(vCorner, vCorner), 0.0, 1.0);  // a soft disc
    fade *= fade;
    if (uAdditive == 1) fragColor = vec4(vColor.rgb * vColor.a * fade, 1.0);
    else fragColor = vec4(vColor.rgb, vColor.a * fade);
}
)";

// Per-vertex layout: slot 0 holds position and normal (replaced when morphs apply), slot 1 the
// rest: colour, joints, weights, texture coordinate.
constexpr std::size_t kShapeFloats = 6;
constexpr std::size_t kAttributeFloats = 14;
constexpr std::size_t kParticleFloats = 9;  // position, corner, colour
const std::vector<std::string> kMeshAttributes = {"aPosition", "aNormal", "aColor", "aJoints", "aWeights", "aUv"};
std::string Vertex(const char* main) { return std::string("#version 330 core\n") + kSkinning + main; }

// The morph weights set for one mesh fit the other.
bool SameMorphs(const engine::Mesh& a, const engine::Mesh& b) {
    if (a.morphs.size() != b.morphs.size()) return false;
    for (std::size_t i = 0; i < a.morphs.size(); ++i)
        if (a.morphs[i].name != b.morphs[i].name) return false;
    return true;
}

float ClampWeight(float w) { return std::isfinite(w) ? std::clamp(w, 0.0f, 1.0f) : 0.0f; }

std::vector<glm::vec3> Normals(const engine::Mesh& mesh) {
    if (mesh.normals.size() == mesh.positions.size()) return mesh.normals;
    // Smooth normals from the triangles when the mesh brings none.
    std::vector<glm::vec3> normals(mesh.positions.size(), glm::vec3(0.0f));
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const auto a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (a >= normals.size() || b >= normals.size() || c >= normals.size()) continue;
        const glm::vec3 n = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (auto& n : normals) n = glm::length(n) > 1e-12f ? glm::normalize(n) : glm::vec3(0.0f, 1.0f, 0.0f);
    return normals;
}
}  // namespace

SceneDrawer::SceneDrawer(Gpu& gpu) : gpu_(gpu) {
    Gpu::PipelineDesc desc;
    desc.attributes = {{0, Gpu::VertexFormat::Float3, 0},
                       {0, Gpu::VertexFormat::Float3, 3 * sizeof(float)},
                       {1, Gpu::VertexFormat::Float4, 0},
                       {1, Gpu::VertexFormat::Float4, 4 * sizeof(float)},
                       {1, Gpu::VertexFormat::Float4, 8 * sizeof(float)},
                       {1, Gpu::VertexFormat::Float2, 12 * sizeof(float)}};
    desc.bufferStrides = {kShapeFloats * sizeof(float), kAttributeFloats * sizeof(float)};
    for (int mode = 0; mode < kShadingModes; ++mode)
        for (int textured = 0; textured < 2; ++textured) {
            const std::string defines = "#version 330 core\n#define SHADOWS " + std::to_string(mode) +
                                        "\n#define VERTEX_LIT " + (mode == kVertexLit ? "1" : "0") +
                                        "\n#define TEXTURED " + std::to_string(textured) + "\n";
            shaders_[mode][textured] = gpu_.MakeShader({defines + kSkinning + kLighting + kVertexMain,
                                                        defines + kLighting + kFragmentShader, kMeshAttributes});
            desc.shader = shaders_[mode][textured];
            pipelines_[mode][textured] = gpu_.MakePipeline(desc);
        }
    shadowShader_ = gpu_.MakeShader({Vertex(kShadowVertexMain), kShadowFragmentShader, kMeshAttributes});
    desc.shader = shadowShader_;
    shadowPipeline_ = gpu_.MakePipeline(desc);
    glowShader_ = gpu_.MakeShader({Vertex(kGlowVertexMain), kGlowFragmentShader, kMeshAttributes});
    desc.shader = glowShader_;
    desc.depthWrite = false;
    desc.blend = Gpu::Blend::Additive;
    glowPipeline_ = gpu_.MakePipeline(desc);

    particleShader_ =
        gpu_.MakeShader({kParticleVertexShader, kParticleFragmentShader, {"aPosition", "aCorner", "aColor"}});
    Gpu::PipelineDesc particles;
    particles.shader = particleShader_;
    particles.attributes = {{0, Gpu::VertexFormat::Float3, 0},
                            {0, Gpu::VertexFormat::Float2, 3 * sizeof(float)},
                            {0, Gpu::VertexFormat::Float4, 5 * sizeof(float)}};
    particles.bufferStrides = {kParticleFloats * sizeof(float)};
    particles.indexed = false;
    particles.depthWrite = false;
    particles.blend = Gpu::Blend::Additive;
    additiveParticles_ = gpu_.MakePipeline(particles);
    particles.blend = Gpu::Blend::Alpha;
    blendedParticles_ = gpu_.MakePipeline(particles);
    particleBuffer_ = gpu_.MakeBuffer({Gpu::BufferType::Vertex, Gpu::Usage::Dynamic, nullptr, 0});
    const std::uint32_t far = 0xffffffffu;
    noShadow_ = gpu_.MakeImage({1, 1, Gpu::PixelFormat::Depth24, &far, true, 1, true});
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = gpu_.MakeImage({1, 1, Gpu::PixelFormat::RGBA8, white, false});
}

SceneDrawer::~SceneDrawer() {
    for (auto& [id, m] : meshes_) {
        gpu_.Destroy(m.shape);
        gpu_.Destroy(m.attributes);
        gpu_.Destroy(m.indices);
    }
    for (auto& [renderer, morphed] : morphed_) gpu_.Destroy(morphed.buffer);
    for (auto& [key, texture] : textures_) gpu_.Destroy(texture.image);
    DestroyShadowMap();
    gpu_.Destroy(noShadow_);
    gpu_.Destroy(white_);
    gpu_.Destroy(particleBuffer_);
    for (auto& byTexture : shaders_)
        for (Gpu::Shader shader : byTexture) gpu_.Destroy(shader);
    for (Gpu::Shader shader : {shadowShader_, glowShader_, particleShader_}) gpu_.Destroy(shader);
}

SceneDrawer::GpuMesh& SceneDrawer::Upload(const engine::Mesh& mesh) {
    const Key key{mesh.id, &mesh};
    auto found = meshes_.find(key);
    if (found != meshes_.end()) return found->second;
    const std::size_t n = mesh.positions.size();
    const std::vector<glm::vec3> normals = Normals(mesh);
    std::vector<float> shape(n * kShapeFloats), attributes(n * kAttributeFloats);
    for (std::size_t i = 0; i < n; ++i) {
        float* s = &shape[i * kShapeFloats];
        s[0] = mesh.positions[i].x, s[1] = mesh.positions[i].y, s[2] = mesh.positions[i].z;
        s[3] = normals[i].x, s[4] = normals[i].y, s[5] = normals[i].z;
        float* a = &attributes[i * kAttributeFloats];
        const glm::vec4 color = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1.0f);
        const glm::uvec4 joint = i < mesh.joints.size() ? mesh.joints[i] : glm::uvec4(0);
        const glm::vec4 weight = i < mesh.weights.size() ? mesh.weights[i] : glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
        for (int k = 0; k < 4; ++k) {
            a[k] = color[k];
            // A joint past the shader's array would read garbage: it falls back to the first.
            a[4 + k] = static_cast<float>(joint[k] < static_cast<unsigned>(kMaxJoints) ? joint[k] : 0u);
            a[8 + k] = weight[k];
        }
        const glm::vec2 uv = i < mesh.uvs.size() ? mesh.uvs[i] : glm::vec2(0.0f);
        a[12] = uv.x, a[13] = uv.y;
    }
    // Indices past the vertices would read outside the buffers: such triangles are dropped.
    std::vector<std::uint32_t> indices;
    indices.reserve(mesh.indices.size());
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
        if (mesh.indices[i] < n && mesh.indices[i + 1] < n && mesh.indices[i + 2] < n)
            indices.insert(indices.end(), mesh.indices.begin() + static_cast<long>(i),
                           mesh.indices.begin() + static_cast<long>(i) + 3);
    GpuMesh m;
    m.shape =
        gpu_.MakeBuffer({Gpu::BufferType::Vertex, Gpu::Usage::Immutable, shape.data(), shape.size() * sizeof(float)});
    m.bottom = n ? mesh.positions[0].y : 0.0f;
    float top = m.bottom;
    for (const auto& p : mesh.positions) m.bottom = std::min(m.bottom, p.y), top = std::max(top, p.y);
    m.height = top - m.bottom;
    glm::vec3 lo = n ? mesh.positions[0] : glm::vec3(0.0f), hi = lo;
    for (const auto& p : mesh.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    m.centre = (lo + hi) * 0.5f;
    m.radius = glm::length(hi - lo) * 0.5f;
    m.attributes = gpu_.MakeBuffer(
        {Gpu::BufferType::Vertex, Gpu::Usage::Immutable, attributes.data(), attributes.size() * sizeof(float)});
    m.indices = gpu_.MakeBuffer(
        {Gpu::BufferType::Index, Gpu::Usage::Immutable, indices.data(), indices.size() * sizeof(std::uint32_t)});
    m.indexCount = static_cast<int>(indices.size());
    m.baseColor = mesh.baseColor;
    m.texture = mesh.baseColorTexture;
    if (const engine::MeshTexture* t = m.texture.get();
        t && t->width > 0 && t->height > 0 && t->rgba.size() == static_cast<std::size_t>(t->width) * t->height * 4) {
        glm::dvec4 sum(0.0);
        for (std::size_t i = 0; i < t->rgba.size(); i += 4)
            sum += glm::dvec4(t->rgba[i], t->rgba[i + 1], t->rgba[i + 2], t->rgba[i + 3]);
        m.textureMean = glm::vec4(sum / (255.0 * static_cast<double>(t->rgba.size() / 4)));
    }
    ++uploads_;
    return meshes_.emplace(key, m).first->second;
}

Gpu::Buffer SceneDrawer::Shape(const engine::MeshRenderer& renderer, const engine::Mesh& mesh, const GpuMesh& m,
                               const std::vector<float>& weights) {
    bool any = false;
    for (std::size_t k = 0; k < mesh.morphs.size() && k < weights.size(); ++k)
        any = any || ClampWeight(weights[k]) > 0.0f;
    if (!any) return m.shape;
    const std::size_t n = mesh.positions.size();
    const std::vector<glm::vec3> normals = Normals(mesh);
    scratch_.resize(n * kShapeFloats);
    for (std::size_t i = 0; i < n; ++i) {
        float* s = &scratch_[i * kShapeFloats];
        s[0] = mesh.positions[i].x, s[1] = mesh.positions[i].y, s[2] = mesh.positions[i].z;
        s[3] = normals[i].x, s[4] = normals[i].y, s[5] = normals[i].z;
    }
    for (std::size_t k = 0; k < mesh.morphs.size() && k < weights.size(); ++k) {
        const float w = ClampWeight(weights[k]);
        if (w <= 0.0f) continue;
        const auto& morph = mesh.morphs[k];
        for (std::size_t i = 0; i < n && i < morph.positionDeltas.size(); ++i) {
            float* s = &scratch_[i * kShapeFloats];
            s[0] += w * morph.positionDeltas[i].x, s[1] += w * morph.positionDeltas[i].y,
                s[2] += w * morph.positionDeltas[i].z;
        }
        for (std::size_t i = 0; i < n && i < morph.normalDeltas.size(); ++i) {
            float* s = &scratch_[i * kShapeFloats];
            s[3] += w * morph.normalDeltas[i].x, s[4] += w * morph.normalDeltas[i].y,
                s[5] += w * morph.normalDeltas[i].z;
        }
    }
    // One buffer per renderer: two characters sharing a mesh wear different faces.
    Morphed& morphed = morphed_[Key{reinterpret_cast<std::uintptr_t>(&renderer), &mesh}];
    if (!morphed.buffer.id)
        morphed.buffer = gpu_.MakeBuffer({Gpu::BufferType::Vertex, Gpu::Usage::Dynamic, nullptr, 0});
    morphed.lastFrame = frame_;
    gpu_.UpdateBuffer(morphed.buffer, Gpu::BufferType::Vertex, scratch_.data(), scratch_.size() * sizeof(float));
    return morphed.buffer;
}

void SceneDrawer::Collect() {
    items_.clear();
    jointSets_.clear();
    static const std::vector<float> kNoWeights;
    const engine::Wind* wind = engine::Wind::Find();
    const double time = engine::Engine::Current().Time().time;
    const bool reduced = engine::Engine::Current().RunState<engine::QualitySettings>().reducedMeshes;
    for (engine::MeshRenderer* renderer : engine::Engine::Current().FindObjectsOfType<engine::MeshRenderer>()) {
        if (!renderer->enabled() || !renderer->mesh || renderer->mesh->positions.empty()) continue;
        const bool useReduced = reduced && renderer->reducedMesh && !renderer->reducedMesh->positions.empty() &&
                                SameMorphs(*renderer->reducedMesh, *renderer->mesh);
        const engine::Mesh& mesh = useReduced ? *renderer->reducedMesh : *renderer->mesh;
        GpuMesh& m = Upload(mesh);
        m.lastFrame = frame_;
        Item item{renderer, &m, m.shape, renderer->transform().LocalToWorld(), -1, glm::vec3(0.0f)};
        const auto* skinned = dynamic_cast<engine::SkinnedMeshRenderer*>(renderer);
        if (skinned && !skinned->bones.empty() && !mesh.joints.empty()) {
            jointSets_.emplace_back();
            skinned->JointMatrices(jointSets_.back(), kMaxJoints);
            item.joints = static_cast<int>(jointSets_.size()) - 1;
        }
        if (skinned && !mesh.morphs.empty()) item.shape = Shape(*renderer, mesh, m, skinned->morphWeights);
        if (wind && renderer->windSway > 0.0f && std::isfinite(renderer->windSway) && m.height > 0.0f)
            item.sway = wind->At(glm::vec3(item.model[3]), time) * renderer->windSway;
        items_.push_back(item);
    }
}

void SceneDrawer::SortFrontToBack(const glm::vec3& eye) {
    // What is near and small first: it hides what lies behind it before that is shaded (the
    // depth test runs ahead of shading). Big things like the floor and walls go last, as if far.
    order_.resize(items_.size());
    std::vector<float> key(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        const glm::vec3 centre(item.model * glm::vec4(item.gpu->centre, 1.0f));
        const float scale = glm::length(glm::vec3(item.model[0]));
        key[i] = glm::distance(centre, eye) + item.gpu->radius * (std::isfinite(scale) ? scale : 1.0f);
        order_[i] = i;
    }
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
}

void SceneDrawer::Bind(const Item& item, bool withShadowMap, Gpu::Image picture) {
    if (item.joints >= 0)
        gpu_.SetUniformArray("uJoints", jointSets_[static_cast<std::size_t>(item.joints)].data(), kMaxJoints);
    gpu_.SetUniform("uSkinned", item.joints >= 0 ? 1 : 0);
    gpu_.SetUniform("uModel", item.model);
    const bool sways = item.sway != glm::vec3(0.0f);
    gpu_.SetUniform("uSway", glm::vec4(item.sway, item.gpu->bottom));
    gpu_.SetUniform("uSwayHeight", sways ? item.gpu->height : 0.0f);
    std::vector<Gpu::Image> images;
    // A shadow sampler always has a depth map to read, a blank one when shadows are off.
    if (withShadowMap) {
        images.push_back(shadowMode_ ? shadowMap_ : noShadow_);
        images.push_back(picture.id ? picture : white_);
    }
    gpu_.ApplyBindings({{item.shape, item.gpu->attributes}, item.gpu->indices, images});
}

Gpu::Image SceneDrawer::Texture(const engine::MeshTexture* texture) {
    if (!texture || texture->width <= 0 || texture->height <= 0 ||
        texture->rgba.size() != static_cast<std::size_t>(texture->width) * texture->height * 4)
        return white_;
    const Key key{texture->id, texture};
    auto found = textures_.find(key);
    if (found == textures_.end()) {
        Gpu::ImageDesc desc{texture->width, texture->height, Gpu::PixelFormat::RGBA8, texture->rgba.data(), true};
        desc.repeat = desc.mipmaps = true;
        found = textures_.emplace(key, CachedTexture{gpu_.MakeImage(desc), 0}).first;
        ++uploads_;
    }
    found->second.lastFrame = frame_;
    return found->second.image;
}

void SceneDrawer::DestroyShadowMap() {
    if (!shadowPass_.id) return;
    gpu_.Destroy(shadowPass_);
    gpu_.Destroy(shadowMap_);
    gpu_.Destroy(stillPass_);
    gpu_.Destroy(stillMap_);
    shadowPass_ = stillPass_ = {};
    shadowMap_ = stillMap_ = {};
    stillCasters_.clear();
    shadowSize_ = 0;
}

void SceneDrawer::Prepare(const engine::Camera& camera, int shadowMapSize, bool softShadows) {
    ++frame_;
    Collect();
    shadowMode_ = 0;
    prepared_ = true;
    if (shadowMapSize <= 0) return;
    shadowMapSize = std::clamp(shadowMapSize, 64, 4096);
    if (shadowSize_ != shadowMapSize) {
        DestroyShadowMap();
        // 16 bits split the fitted depth range finer than a millimetre, and a software
        // rasteriser reads them a fifth faster than 24.
        shadowMap_ = gpu_.MakeImage({shadowMapSize, shadowMapSize, Gpu::PixelFormat::Depth16, nullptr, true, 1, true});
        shadowPass_ = gpu_.MakePass({{}, shadowMap_});
        stillMap_ = gpu_.MakeImage({shadowMapSize, shadowMapSize, Gpu::PixelFormat::Depth16, nullptr, false});
        stillPass_ = gpu_.MakePass({{}, stillMap_});
        shadowSize_ = shadowMapSize;
    }
    // The light's view covers the stretch of scene in front of the camera, where shadows are seen.
    // Its centre moves in whole metres, so a camera turning a little keeps the still casters' map.
    const glm::vec3 eye = camera.transform().position();
    const glm::vec3 focus = glm::round(eye + camera.transform().forward() * (kShadowReach * 0.5f));
    const glm::vec3 way = glm::normalize(keyLightDirection);
    const glm::vec3 up = std::abs(way.y) > 0.95f ? glm::vec3(0.0f, 0.0f, 1.0f) : glm::vec3(0.0f, 1.0f, 0.0f);
    const glm::mat4 view = glm::lookAt(focus - way * kShadowReach * 2.0f, focus, up);
    // Within that stretch, only where the casters are: a room seen from inside takes the whole
    // map instead of a corner of it, so each texel covers less of it.
    glm::vec2 lo(kShadowReach), hi(-kShadowReach);
    float nearest = kShadowReach * 4.0f, farthest = 0.1f;
    for (const Item& item : items_) {
        if (!item.renderer->castShadows) continue;
        const glm::vec3 c(view * item.model * glm::vec4(item.gpu->centre, 1.0f));
        const float scale = glm::length(glm::vec3(item.model[0]));
        // Skinned and swaying meshes move out of their authored bounds: some room for that.
        const float r = item.gpu->radius * (std::isfinite(scale) ? scale : 1.0f) * 1.25f + 0.05f;
        lo = glm::min(lo, glm::vec2(c) - r), hi = glm::max(hi, glm::vec2(c) + r);
        nearest = std::min(nearest, -c.z - r), farthest = std::max(farthest, -c.z + r);
    }
    lo = glm::max(lo, glm::vec2(-kShadowReach)), hi = glm::min(hi, glm::vec2(kShadowReach));
    nearest = std::max(nearest, 0.1f), farthest = std::min(farthest, kShadowReach * 4.0f);
    if (!(lo.x < hi.x && lo.y < hi.y && nearest < farthest)) return;  // nothing casts here
    const glm::mat4 projection = glm::ortho(lo.x, hi.x, lo.y, hi.y, nearest, farthest);
    lightViewProjection_ = projection * view;
    // The depth offset against self-shadowing, about 4 cm whatever depth range the map spans.
    shadowBias_ = 0.04f / (farthest - nearest);
    // Skinned, reshaped and swaying meshes move every frame, the rest when seen to.
    frameStill_.clear(), frameStillItems_.clear(), frameMoving_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        if (!item.renderer->castShadows) continue;
        auto mover = movers_.find(item.renderer);
        const bool moving = item.joints >= 0 || item.shape.id != item.gpu->shape.id || item.sway != glm::vec3(0.0f);
        if (!moving && mover == movers_.end()) {
            // Still, unless it stood elsewhere when the still map was drawn (the scene's order
            // seldom changes, so it is looked for in its old place first).
            const std::size_t k = frameStill_.size();
            auto before = k < stillCasters_.size() && stillCasters_[k].renderer == item.renderer
                              ? stillCasters_.begin() + static_cast<long>(k)
                              : std::find_if(stillCasters_.begin(), stillCasters_.end(),
                                             [&](const StillCaster& c) { return c.renderer == item.renderer; });
            if (before == stillCasters_.end() || before->model == item.model) {
                frameStill_.push_back({item.renderer, item.gpu, item.model});
                frameStillItems_.push_back(i);
                continue;
            }
            mover = movers_.emplace(item.renderer, frame_).first;
        }
        if (mover != movers_.end()) mover->second = frame_;
        frameMoving_.push_back(i);
    }
    if (frameStill_ != stillCasters_ || lightViewProjection_ != stillViewProjection_) {
        gpu_.BeginPass(stillPass_, {glm::vec4(1.0f), true});
        gpu_.ApplyPipeline(shadowPipeline_);
        gpu_.SetUniform("uLightViewProjection", lightViewProjection_);
        for (std::size_t i : frameStillItems_) {
            Bind(items_[i], false);
            gpu_.Draw(0, items_[i].gpu->indexCount);
        }
        gpu_.EndPass();
        stillCasters_ = frameStill_;
        stillViewProjection_ = lightViewProjection_;
        ++stillDraws_;
    }
    gpu_.CopyDepth(stillPass_, shadowPass_);
    gpu_.BeginPass(shadowPass_, {glm::vec4(1.0f), false});
    gpu_.ApplyPipeline(shadowPipeline_);
    gpu_.SetUniform("uLightViewProjection", lightViewProjection_);
    // A shadow shows no detail a reduced mesh lacks: the moving casters, drawn every frame, cast
    // theirs (a third of the vertex work for her).
    for (std::size_t i : frameMoving_) {
        const Item caster = Reduced(items_[i]);
        Bind(caster, false);
        gpu_.Draw(0, caster.gpu->indexCount);
    }
    gpu_.EndPass();
    shadowMode_ = softShadows ? 2 : 1;
}

void SceneDrawer::Draw(const engine::Camera& camera, float aspect, bool wideGlow) {
    if (!prepared_) {  // drawn without Prepare: no shadows this frame
        ++frame_;
        Collect();
        shadowMode_ = 0;
    }
    prepared_ = false;
    const glm::mat4 viewProjection = camera.ProjectionMatrix(aspect) * camera.ViewMatrix();
    // The brightest point light adds its colour around it.
    const engine::PointLight* brightest = nullptr;
    float best = 0.0f;
    for (const engine::PointLight* light : engine::Engine::Current().FindObjectsOfType<engine::PointLight>()) {
        const glm::vec3 c = glm::vec3(light->color) * light->intensity;
        const float power = c.r + c.g + c.b;
        if (light->isActiveAndEnabled() && std::isfinite(power) && power > best && light->range > 0.0f)
            best = power, brightest = light;
    }
    // Without pictures every mesh takes the untextured variant, in its picture's mean colour.
    const auto& quality = engine::Engine::Current().RunState<engine::QualitySettings>();
    const bool pictures = quality.meshTextures;
    // Lit per vertex: each pixel only multiplies its interpolated light, and casts no shadows.
    const int mode = quality.pixelLighting ? shadowMode_ : kVertexLit;
    // The frame's uniforms go to both variants (with and without a picture) before the meshes,
    // which then switch between them in depth order.
    for (int textured = pictures ? 1 : 0; textured >= 0; --textured) {
        gpu_.ApplyPipeline(pipelines_[mode][textured]);
        gpu_.SetUniform("uViewProjection", viewProjection);
        gpu_.SetUniform("uLightDirection", glm::vec4(glm::normalize(keyLightDirection), 0.0f));
        gpu_.SetUniform("uLightColor", keyLightColor);
        gpu_.SetUniform("uAmbient", ambientColor);
        gpu_.SetUniform("uLightViewProjection", lightViewProjection_);
        gpu_.SetUniform("uShadowTexel", shadowSize_ > 0 ? 1.0f / static_cast<float>(shadowSize_) : 0.0f);
        gpu_.SetUniform("uShadowBias", shadowBias_);
        gpu_.SetUniform("uShadowMap", 0);
        gpu_.SetUniform("uBaseTexture", 1);
        gpu_.SetUniform("uPointLightPosition",
                        brightest ? glm::vec4(brightest->transform().position(), brightest->range) : glm::vec4(0.0f));
        gpu_.SetUniform("uPointLightColor", brightest
                                                ? glm::vec4(glm::vec3(brightest->color) * brightest->intensity, 1.0f)
                                                : glm::vec4(0.0f));
    }
    SortFrontToBack(camera.transform().position());
    int applied = 0;  // the untextured variant, applied last above
    for (std::size_t index : order_) {
        const Item& item = items_[index];
        const Gpu::Image picture = pictures ? Texture(item.gpu->texture.get()) : white_;
        const int textured = picture.id != white_.id ? 1 : 0;
        if (textured != applied) gpu_.ApplyPipeline(pipelines_[mode][applied = textured]);
        gpu_.SetUniform("uColor", item.renderer->color);
        gpu_.SetUniform("uBaseColor", pictures ? item.gpu->baseColor : item.gpu->baseColor * item.gpu->textureMean);
        Bind(item, true, picture);
        gpu_.Draw(0, item.gpu->indexCount);
    }
    DrawGlows(viewProjection, camera.transform().position(), wideGlow);
    DrawParticles(camera, viewProjection);
    Evict();
}

void SceneDrawer::DrawGlows(const glm::mat4& viewProjection, const glm::vec3& eye, bool wide) {
    const auto glows = engine::Engine::Current().FindObjectsOfType<engine::MeshGlow>();
    if (glows.empty()) return;
    gpu_.ApplyPipeline(glowPipeline_);
    gpu_.SetUniform("uViewProjection", viewProjection);
    gpu_.SetUniform("uEye", glm::vec4(eye, 1.0f));
    // Glows on the same meshes add up into one shell: each pass over a body is paid in full.
    struct Shells {
        const engine::GameObject* target;
        glm::vec3 color;
        float thickness;
    };
    std::vector<Shells> merged;
    for (const engine::MeshGlow* glow : glows) {
        const engine::GameObject* target = glow->isActiveAndEnabled() ? glow->Target() : nullptr;
        const glm::vec3 color = glm::clamp(glm::vec3(glow->color), 0.0f, 1.0f) *
                                (std::isfinite(glow->strength) ? std::max(0.0f, glow->strength) : 0.0f);
        if (!target || color == glm::vec3(0.0f)) continue;
        const float thickness = std::isfinite(glow->thickness) ? std::clamp(glow->thickness, 0.0f, 0.2f) : 0.0f;
        auto same = std::find_if(merged.begin(), merged.end(), [&](const Shells& s) { return s.target == target; });
        if (same == merged.end())
            merged.push_back({target, color, thickness});
        else
            same->color += color, same->thickness = std::max(same->thickness, thickness);
    }
    for (const Shells& glow : merged) {
        const engine::GameObject* target = glow.target;
        const glm::vec3 color = glm::min(glow.color, glm::vec3(1.0f));
        const float thickness = glow.thickness;
        // A tight bright shell; the wide soft halo where the quality allows it.
        struct Shell {
            float push, falloff, share;
        };
        const Shell shells[] = {{thickness, 1.0f, 1.0f}, {thickness * 4.0f, 2.0f, 0.6f}};
        for (int s = 0; s < (wide ? 2 : 1); ++s) {
            gpu_.SetUniform("uPush", shells[s].push);
            gpu_.SetUniform("uFalloff", shells[s].falloff);
            gpu_.SetUniform("uGlowColor", glm::vec4(color * shells[s].share, 1.0f));
            for (const Item& item : items_) {
                if (!IsUnder(item.renderer->gameObject(), target)) continue;
                // The wide halo is soft and stands well off her skin: the reduced mesh's outline
                // is close enough, for a third of the vertex work.
                const Item drawn = s == 1 ? Reduced(item) : item;
                Bind(drawn, false);
                gpu_.Draw(0, drawn.gpu->indexCount);
            }
        }
    }
}

SceneDrawer::Item SceneDrawer::Reduced(const Item& item) {
    const engine::MeshRenderer& renderer = *item.renderer;
    const engine::Mesh* reduced = renderer.reducedMesh.get();
    if (!reduced || reduced->positions.empty() || !renderer.mesh || !SameMorphs(*reduced, *renderer.mesh) ||
        item.gpu == &Upload(*reduced))
        return item;
    Item twin = item;
    twin.gpu = &Upload(*reduced);
    twin.gpu->lastFrame = frame_;
    twin.shape = twin.gpu->shape;
    const auto* skinned = dynamic_cast<const engine::SkinnedMeshRenderer*>(&renderer);
    if (skinned && !reduced->morphs.empty()) twin.shape = Shape(renderer, *reduced, *twin.gpu, skinned->morphWeights);
    if (twin.joints >= 0 && reduced->joints.empty()) twin.joints = -1;
    return twin;
}

bool SceneDrawer::IsUnder(const engine::GameObject* object, const engine::GameObject* root) {
    for (const engine::Transform* t = &object->transform(); t; t = t->parent())
        if (t->gameObject() == root) return true;
    return false;
}

void SceneDrawer::DrawParticles(const engine::Camera& camera, const glm::mat4& viewProjection) {
    drawnParticles_ = 0;
    const auto emitters = engine::Engine::Current().FindObjectsOfType<engine::ParticleEmitter>();
    if (emitters.empty()) return;
    const glm::mat3 view(camera.ViewMatrix());
    // The camera's right and up in the world: each sprite is a square facing the eye.
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]), up(view[0][1], view[1][1], view[2][1]);
    for (const bool additive : {true, false}) {
        particleScratch_.clear();
        for (const engine::ParticleEmitter* emitter : emitters) {
            if (emitter->additive != additive || !emitter->isActiveAndEnabled()) continue;
            for (const auto& p : emitter->particles()) {
                const float half = std::max(0.0f, emitter->SizeOf(p)) * 0.5f;
                const glm::vec4 c = glm::clamp(emitter->ColorOf(p), 0.0f, 1.0f);
                if (!(half > 0.0f) || c.a <= 0.0f) continue;
                const glm::vec2 corners[6] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
                for (const glm::vec2& k : corners) {
                    const glm::vec3 at = p.position + (right * k.x + up * k.y) * half;
                    particleScratch_.insert(particleScratch_.end(), {at.x, at.y, at.z, k.x, k.y, c.r, c.g, c.b, c.a});
                }
                ++drawnParticles_;
            }
        }
        if (particleScratch_.empty()) continue;
        gpu_.ApplyPipeline(additive ? additiveParticles_ : blendedParticles_);
        gpu_.SetUniform("uViewProjection", viewProjection);
        gpu_.SetUniform("uAdditive", additive ? 1 : 0);
        gpu_.UpdateBuffer(particleBuffer_, Gpu::BufferType::Vertex, particleScratch_.data(),
                          particleScratch_.size() * sizeof(float));
        gpu_.ApplyBindings({{particleBuffer_}, {}, {}});
        gpu_.Draw(0, static_cast<int>(particleScratch_.size() / kParticleFloats));
    }
}

void SceneDrawer::Evict() {
    if (frame_ % 60 != 0) return;
    // Lets go of the entries not used for that long, once `release` has freed their GPU objects.
    const auto evictIdle = [this](auto& entries, auto release) {
        std::erase_if(entries, [&](auto& entry) {
            if (frame_ - entry.second.lastFrame <= kIdleFrames) return false;
            release(entry.second);
            return true;
        });
    };
    evictIdle(meshes_, [this](auto& mesh) {
        gpu_.Destroy(mesh.shape);
        gpu_.Destroy(mesh.attributes);
        gpu_.Destroy(mesh.indices);
    });
    evictIdle(textures_, [this](auto& texture) { gpu_.Destroy(texture.image); });
    std::erase_if(movers_, [this](const auto& m) { return frame_ - m.second > kIdleFrames; });
    // Renderers come and go by address: a face not reshaped for a while is let go.
    evictIdle(morphed_, [this](auto& morph) { gpu_.Destroy(morph.buffer); });
}

}  // namespace lumi::render
