/*
 * Draws one screen-covering triangle through three shader variants that share their source and
 * differ by #define. Each variant gets its own program and pipeline at construction, and Apply
 * runs one of them on the current pass. Draw uses the stretching variant alone; Smooth runs the
 * marking variant and then the blending one, and the depth buffer carries the marks from the first
 * to the second.
 */
#include "render/EdgeSmoother.h"

#include <glm/vec4.hpp>

#include <string>

namespace lumi::render {

namespace {
// One triangle that covers the screen, from the vertex index alone; on the near plane (depth 0)
// where it marks or blends the edges.
constexpr const char* kVertexShader = R"(
out vec2 vUv;
void main() {
    vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vUv = corner * 0.5 + 0.5;
    gl_Position = vec4(corner, VARIANT == 0 ? 0.0 : -1.0, 1.0);
}
)";

// VARIANT 0 stretches the picture, 1 marks its edges (writing only depth), 2 blends them. GATHER
// is 1 where the driver reads four texels' channel at once. Brightness is the green channel,
// which carries most of it: computing it from all three would cost three times the reads.
constexpr const char* kFragmentShader = R"(
in vec2 vUv;
uniform sampler2D uPicture;
uniform vec4 uTexel;  // xy: one texel of the picture
out vec4 fragColor;
// The greens of the four texels a filtered read at `at` blends, in textureGather's order:
// (left, top), (right, top), (right, bottom), (left, bottom), with y up.
#if VARIANT != 0
vec4 Greens(vec2 at) {
#if GATHER
    return textureGather(uPicture, at, 1);
#else
    ivec2 i = ivec2(floor(at / uTexel.xy - 0.5));
    return vec4(texelFetch(uPicture, i + ivec2(0, 1), 0).g, texelFetch(uPicture, i + ivec2(1, 1), 0).g,
                texelFetch(uPicture, i + ivec2(1, 0), 0).g, texelFetch(uPicture, i, 0).g);
#endif
}
#endif
void main() {
#if VARIANT == 0
    fragColor = vec4(texture(uPicture, vUv).rgb, 1.0);
#elif VARIANT == 1
    // One gather: the pixel and those left, below and below left of it. A step to the right or
    // above is seen by the pixel beyond it, which is then smoothed across it.
    vec4 a = Greens(vUv - 0.5 * uTexel.xy);
    float lo = min(min(a.x, a.y), min(a.z, a.w)), hi = max(max(a.x, a.y), max(a.z, a.w));
    // Flat: not marked, so the blend passes it by.
    if (hi - lo < max(1.0 / 24.0, hi / 8.0)) discard;
    fragColor = vec4(0.0);
#else
    vec2 t = uTexel.xy;
    vec4 a = Greens(vUv - 0.5 * t);  // left, the pixel, below, below left
    vec4 b = Greens(vUv + 0.5 * t);  // above, above right, right, the pixel
    float lo = min(min(min(a.x, a.y), min(a.z, a.w)), min(min(b.x, b.y), b.z));
    float hi = max(max(max(a.x, a.y), max(a.z, a.w)), max(max(b.x, b.y), b.z));
    // Across the edge the brightness changes most: blend along it, up to four texels each way.
    float diagonal = b.y - a.w;
    vec2 across = vec2(b.z - a.x + 0.5 * diagonal, b.x - a.z + 0.5 * diagonal) * 2.0;
    vec2 along = vec2(-across.y, across.x);
    float reduce = max((a.x + a.z + b.x + b.z) * (0.25 / 8.0), 1.0 / 128.0);
    along = clamp(along / (min(abs(along.x), abs(along.y)) + reduce), -4.0, 4.0) * t;
    vec3 near = 0.5 * (texture(uPicture, vUv - along / 6.0).rgb + texture(uPicture, vUv + along / 6.0).rgb);
    vec3 far = near * 0.5 + 0.25 * (texture(uPicture, vUv - along * 0.5).rgb + texture(uPicture, vUv + along * 0.5).rgb);
    // Where the wide blend overshoots what is around, the narrow one is used.
    fragColor = vec4(far.g < lo || far.g > hi ? near : far, 1.0);
#endif
}
)";
}  // namespace

EdgeSmoother::EdgeSmoother(Gpu& gpu) : gpu_(gpu) {
    const bool gather = gpu_.HasTextureGather();
    // The loop number becomes VARIANT in the shaders, so their #if tests must stay in step with
    // the enum: 0 stretches, 1 marks, 2 blends.
    for (int variant = 0; variant < kVariants; ++variant) {
        const std::string defines =
            "#define VARIANT " + std::to_string(variant) + "\n#define GATHER " + (gather ? "1" : "0") + "\n";
        // textureGather with a channel argument needs GLSL 4.00. The stretching variant does not
        // gather, so it stays at 3.30 whatever the driver offers.
        const std::string version = variant != kStretch && gather ? "#version 400 core\n" : "#version 330 core\n";
        shaders_[variant] =
            gpu_.MakeShader({"#version 330 core\n" + defines + kVertexShader, version + defines + kFragmentShader, {}});
        Gpu::PipelineDesc desc;
        desc.shader = shaders_[variant];
        desc.indexed = false;
        // Marking tests with less-or-equal at depth 0 and writes it. Blending tests with
        // greater-or-equal at depth 0, so a stored 0.7 fails and a stored 0 passes; its depth
        // write is off, which leaves the marks as they are.
        desc.depthTest = variant != kStretch;
        desc.depthWrite = variant == kMark;
        desc.depthFarther = variant == kBlend;  // on the near plane, that passes only the marks
        desc.colorWrite = variant != kMark;
        pipelines_[variant] = gpu_.MakePipeline(desc);
    }
}

EdgeSmoother::~EdgeSmoother() {
    for (const Gpu::Shader& shader : shaders_) gpu_.Destroy(shader);
}

void EdgeSmoother::Draw(const Gpu::Image& picture) { Apply(kStretch, picture); }

// A pixel is marked when the greens of it and its three neighbours spread by at least the larger
// of 1/24 and an eighth of the brightest: for a brightest of 0.8 the limit is 0.1, for 0.2 it is
// 1/24. `picture` must not be the pass's own colour image, since GL leaves reading an image while
// drawing into it undefined.
void EdgeSmoother::Smooth(const Gpu::Image& picture) {
    Apply(kMark, picture);
    Apply(kBlend, picture);
}

void EdgeSmoother::Apply(Variant variant, const Gpu::Image& picture) {
    gpu_.ApplyPipeline(pipelines_[variant]);
    gpu_.SetUniform("uPicture", 0);
    // One texel in texture coordinates: 0.00125 across for a width of 800. The stretching shader
    // does not use it, and GL ignores a value set at a missing location.
    gpu_.SetUniform("uTexel", glm::vec4(1.0f / static_cast<float>(picture.width),
                                        1.0f / static_cast<float>(picture.height), 0.0f, 0.0f));
    gpu_.ApplyBindings({{}, {}, {picture}});
    gpu_.Draw(0, 3);
}

}  // namespace lumi::render
