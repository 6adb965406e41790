#include "render/SceneDrawer.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Mesh.h"
#include "engine/SkinnedMeshRenderer.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>

namespace lumi::render {

namespace {
constexpr const char* kVertexShader = R"(#version 330 core
in vec3 aPosition;
in vec3 aNormal;
in vec4 aColor;
in vec4 aJoints;
in vec4 aWeights;
uniform mat4 uModel;
uniform mat4 uViewProjection;
uniform int uSkinned;
uniform mat4 uJoints[64];
out vec3 vNormal;
out vec4 vColor;
void main() {
    mat4 skin = mat4(1.0);
    if (uSkinned == 1) {
        skin = aWeights.x * uJoints[int(aJoints.x)] + aWeights.y * uJoints[int(aJoints.y)] +
               aWeights.z * uJoints[int(aJoints.z)] + aWeights.w * uJoints[int(aJoints.w)];
    }
    mat4 model = uModel * skin;
    vNormal = mat3(model) * aNormal;
    vColor = aColor;
    gl_Position = uViewProjection * model * vec4(aPosition, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec3 vNormal;
in vec4 vColor;
uniform vec4 uColor;
uniform vec4 uLightDirection;
uniform vec4 uLightColor;
uniform vec4 uAmbient;
out vec4 fragColor;
void main() {
    vec4 base = vColor * uColor;
    float len = length(vNormal);
    // Both faces are lit alike: generated meshes need not agree on winding.
    float diffuse = len > 1e-5 ? abs(dot(vNormal / len, -uLightDirection.xyz)) : 1.0;
    fragColor = vec4(base.rgb * (uAmbient.rgb + uLightColor.rgb * diffuse), base.a);
}
)";

// Per-vertex layout: slot 0 holds position and normal (replaced when morphs apply), slot 1 the
// rest.
constexpr std::size_t kShapeFloats = 6;
constexpr std::size_t kAttributeFloats = 12;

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
    shader_ =
        gpu_.MakeShader({kVertexShader, kFragmentShader, {"aPosition", "aNormal", "aColor", "aJoints", "aWeights"}});
    Gpu::PipelineDesc desc;
    desc.shader = shader_;
    desc.attributes = {{0, Gpu::VertexFormat::Float3, 0},
                       {0, Gpu::VertexFormat::Float3, 3 * sizeof(float)},
                       {1, Gpu::VertexFormat::Float4, 0},
                       {1, Gpu::VertexFormat::Float4, 4 * sizeof(float)},
                       {1, Gpu::VertexFormat::Float4, 8 * sizeof(float)}};
    desc.bufferStrides = {kShapeFloats * sizeof(float), kAttributeFloats * sizeof(float)};
    pipeline_ = gpu_.MakePipeline(desc);
}

SceneDrawer::~SceneDrawer() {
    for (auto& [id, m] : meshes_) {
        gpu_.Destroy(m.shape);
        if (m.morphed.id) gpu_.Destroy(m.morphed);
        gpu_.Destroy(m.attributes);
        gpu_.Destroy(m.indices);
    }
    gpu_.Destroy(shader_);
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
    if (!mesh.morphs.empty())
        m.morphed =
            gpu_.MakeBuffer({Gpu::BufferType::Vertex, Gpu::Usage::Dynamic, shape.data(), shape.size() * sizeof(float)});
    m.attributes = gpu_.MakeBuffer(
        {Gpu::BufferType::Vertex, Gpu::Usage::Immutable, attributes.data(), attributes.size() * sizeof(float)});
    m.indices = gpu_.MakeBuffer(
        {Gpu::BufferType::Index, Gpu::Usage::Immutable, indices.data(), indices.size() * sizeof(std::uint32_t)});
    m.indexCount = static_cast<int>(indices.size());
    ++uploads_;
    return meshes_.emplace(key, m).first->second;
}

Gpu::Buffer SceneDrawer::Shape(const engine::Mesh& mesh, GpuMesh& m, const std::vector<float>& weights) {
    if (!m.morphed.id) return m.shape;
    bool any = false;
    for (std::size_t k = 0; k < mesh.morphs.size() && k < weights.size(); ++k)
        any = any || ClampWeight(weights[k]) > 0.0f;
    if (!any) return m.shape;
    const std::size_t n = mesh.positions.size();
    const std::vector<glm::vec3> normals = Normals(mesh);
    std::vector<glm::vec3> positions = mesh.positions;
    std::vector<glm::vec3> shaped = normals;
    for (std::size_t k = 0; k < mesh.morphs.size() && k < weights.size(); ++k) {
        const float w = ClampWeight(weights[k]);
        if (w <= 0.0f) continue;
        const auto& morph = mesh.morphs[k];
        for (std::size_t i = 0; i < n && i < morph.positionDeltas.size(); ++i)
            positions[i] += w * morph.positionDeltas[i];
        for (std::size_t i = 0; i < n && i < morph.normalDeltas.size(); ++i) shaped[i] += w * morph.normalDeltas[i];
    }
    scratch_.resize(n * kShapeFloats);
    for (std::size_t i = 0; i < n; ++i) {
        float* s = &scratch_[i * kShapeFloats];
        s[0] = positions[i].x, s[1] = positions[i].y, s[2] = positions[i].z;
        s[3] = shaped[i].x, s[4] = shaped[i].y, s[5] = shaped[i].z;
    }
    gpu_.UpdateBuffer(m.morphed, Gpu::BufferType::Vertex, scratch_.data(), scratch_.size() * sizeof(float));
    return m.morphed;
}

void SceneDrawer::Draw(const engine::Camera& camera, float aspect) {
    ++frame_;
    gpu_.ApplyPipeline(pipeline_);
    gpu_.SetUniform("uViewProjection", camera.ProjectionMatrix(aspect) * camera.ViewMatrix());
    gpu_.SetUniform("uLightDirection", glm::vec4(glm::normalize(keyLightDirection), 0.0f));
    gpu_.SetUniform("uLightColor", keyLightColor);
    gpu_.SetUniform("uAmbient", ambientColor);
    for (engine::MeshRenderer* renderer : engine::Engine::Current().FindObjectsOfType<engine::MeshRenderer>()) {
        if (!renderer->enabled() || !renderer->mesh || renderer->mesh->positions.empty()) continue;
        const engine::Mesh& mesh = *renderer->mesh;
        GpuMesh& m = Upload(mesh);
        m.lastFrame = frame_;
        const glm::mat4 model = renderer->transform().LocalToWorld();
        static const std::vector<float> kNoWeights;
        const auto* skinned = dynamic_cast<engine::SkinnedMeshRenderer*>(renderer);
        int skinning = 0;
        if (skinned && !skinned->bones.empty() && !mesh.joints.empty()) {
            skinned->JointMatrices(joints_, kMaxJoints);
            gpu_.SetUniformArray("uJoints", joints_.data(), static_cast<int>(joints_.size()));
            skinning = 1;
        }
        gpu_.SetUniform("uSkinned", skinning);
        gpu_.SetUniform("uModel", model);
        gpu_.SetUniform("uColor", renderer->color);
        const Gpu::Buffer shape = Shape(mesh, m, skinned ? skinned->morphWeights : kNoWeights);
        gpu_.ApplyBindings({{shape, m.attributes}, m.indices, {}});
        gpu_.Draw(0, m.indexCount);
    }
    Evict();
}

void SceneDrawer::Evict() {
    // A mesh not drawn for ten seconds' worth of frames has most likely been released.
    constexpr std::uint64_t kIdleFrames = 600;
    if (frame_ % 60 != 0) return;
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (frame_ - it->second.lastFrame > kIdleFrames) {
            gpu_.Destroy(it->second.shape);
            if (it->second.morphed.id) gpu_.Destroy(it->second.morphed);
            gpu_.Destroy(it->second.attributes);
            gpu_.Destroy(it->second.indices);
            it = meshes_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace lumi::render
