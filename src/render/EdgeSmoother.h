#pragma once

#include "render/Gpu.h"

namespace lumi::render {

// Stretches a finished picture over a pass, and smooths its stair-stepped edges (in the manner
// of FXAA): where the brightness changes sharply, it blends along the edge's direction. On a
// software rasteriser that costs a fraction of multisampling, which shades, tests depth and
// stores every sample. Only edge pixels pay for the blend: a first pass finds them from one
// gather of brightness a pixel and marks them in the depth buffer; the blend is then drawn
// behind a depth test that passes only there, and llvmpipe skips shading any group of pixels
// that fails it (it skips nothing for a branch or a discard).
class EdgeSmoother {
public:
    explicit EdgeSmoother(Gpu& gpu);
    ~EdgeSmoother();
    EdgeSmoother(const EdgeSmoother&) = delete;
    EdgeSmoother& operator=(const EdgeSmoother&) = delete;

    // Draws `picture` (a plain texture, any size) over the whole of the current pass, filtered.
    void Draw(const Gpu::Image& picture);
    // Smooths the edges of `picture` on the current pass, which must already show it (drawn or
    // copied there at any size) and have a depth buffer holding no depth below the near plane's
    // (a scene's, or cleared): only pixels on an edge are written, and they are left marked there
    // with the nearest depth.
    void Smooth(const Gpu::Image& picture);

private:
    enum Variant { kStretch, kMark, kBlend, kVariants };
    void Apply(Variant variant, const Gpu::Image& picture);

    Gpu& gpu_;
    Gpu::Shader shaders_[kVariants];
    Gpu::Pipeline pipelines_[kVariants];
};

}  // namespace lumi::render
