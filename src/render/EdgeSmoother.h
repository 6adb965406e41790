#pragma once

#include "render/Gpu.h"

namespace lumi::render {

// Smooths the stair-stepped edges of a finished picture as it is drawn onto another pass: where
// the brightness changes sharply, it blends along the edge's direction (in the manner of FXAA).
// One full-screen pass of nine filtered reads a pixel: on a software rasteriser a fraction of
// what multisampling costs, which shades, tests depth and stores every sample. Without the
// smoothing it only stretches the picture over the pass, with one filtered read a pixel.
class EdgeSmoother {
public:
    explicit EdgeSmoother(Gpu& gpu);
    ~EdgeSmoother();
    EdgeSmoother(const EdgeSmoother&) = delete;
    EdgeSmoother& operator=(const EdgeSmoother&) = delete;

    // Draws `picture` (a plain texture, any size) over the whole of the current pass, filtered;
    // its edges smoothed unless `smooth` is false.
    void Draw(const Gpu::Image& picture, bool smooth = true);

private:
    Gpu& gpu_;
    Gpu::Shader shaders_[2];  // without and with the smoothing
    Gpu::Pipeline pipelines_[2];
};

}  // namespace lumi::render
