#include "render/EdgeSmoother.h"

#include <glm/vec4.hpp>

#include <string>

namespace lumi::render {

namespace {
// One triangle that covers the screen, from the vertex index alone.
constexpr const char* kVertexShader = R"(#version 330 core
out vec2 vUv;
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, 0.0, 1.0);
}
)";

// Compiled with SMOOTH 1 and 0: the plain variant only stretches the picture over the pass.
constexpr const char* kFragmentShader = R"(
in vec2 vUv;
uniform sampler2D uPicture;
uniform vec4 uTexel;  // xy: one texel of the picture
out vec4 fragColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
#if !SMOOTH
    fragColor = vec4(texture(uPicture, vUv).rgb, 1.0);
#else
    vec2 t = uTexel.xy;
    vec3 nw = texture(uPicture, vUv + vec2(-0.5, -0.5) * t).rgb;
    vec3 ne = texture(uPicture, vUv + vec2(0.5, -0.5) * t).rgb;
    vec3 sw = texture(uPicture, vUv + vec2(-0.5, 0.5) * t).rgb;
    vec3 se = texture(uPicture, vUv + vec2(0.5, 0.5) * t).rgb;
    vec3 m = texture(uPicture, vUv).rgb;
    float lNw = Luma(nw), lNe = Luma(ne), lSw = Luma(sw), lSe = Luma(se), lM = Luma(m);
    float lo = min(lM, min(min(lNw, lNe), min(lSw, lSe)));
    float hi = max(lM, max(max(lNw, lNe), max(lSw, lSe)));
    // Across the edge the brightness changes most: blend along it, up to four texels each way.
    vec2 along = vec2(-((lNw + lNe) - (lSw + lSe)), (lNw + lSw) - (lNe + lSe));
    float reduce = max((lNw + lNe + lSw + lSe) * (0.25 / 8.0), 1.0 / 128.0);
    along = clamp(along / (min(abs(along.x), abs(along.y)) + reduce), -4.0, 4.0) * t;
    vec3 near = 0.5 * (texture(uPicture, vUv - along / 6.0).rgb + texture(uPicture, vUv + along / 6.0).rgb);
    vec3 far = near * 0.5 + 0.25 * (texture(uPicture, vUv - along * 0.5).rgb + texture(uPicture, vUv + along * 0.5).rgb);
    float lFar = Luma(far);
    // Flat areas keep their own pixel; where the wide blend overshoots, the narrow one is used.
    vec3 smoothed = lFar < lo || lFar > hi ? near : far;
    fragColor = vec4(hi - lo < max(1.0 / 24.0, hi / 8.0) ? m : smoothed, 1.0);
#endif
}
)";
}  // namespace

EdgeSmoother::EdgeSmoother(Gpu& gpu) : gpu_(gpu) {
    for (int smooth = 0; smooth < 2; ++smooth) {
        shaders_[smooth] = gpu_.MakeShader(
            {kVertexShader, "#version 330 core\n#define SMOOTH " + std::to_string(smooth) + "\n" + kFragmentShader, {}});
        Gpu::PipelineDesc desc;
        desc.shader = shaders_[smooth];
        desc.indexed = false;
        desc.depthTest = false;
        desc.depthWrite = false;
        pipelines_[smooth] = gpu_.MakePipeline(desc);
    }
}

EdgeSmoother::~EdgeSmoother() {
    for (const Gpu::Shader& shader : shaders_) gpu_.Destroy(shader);
}

void EdgeSmoother::Draw(const Gpu::Image& picture, bool smooth) {
    gpu_.ApplyPipeline(pipelines_[smooth ? 1 : 0]);
    gpu_.SetUniform("uPicture", 0);
    gpu_.SetUniform("uTexel", glm::vec4(1.0f / static_cast<float>(picture.width),
                                        1.0f / static_cast<float>(picture.height), 0.0f, 0.0f));
    gpu_.ApplyBindings({{}, {}, {picture}});
    gpu_.Draw(0, 3);
}

}  // namespace lumi::render
