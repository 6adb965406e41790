#pragma once

#include "render/Gpu.h"

namespace lumi::render {

// Smooths the stair-stepped edges of a finished picture as it is drawn onto another pass: where
// the brightness changes sharply, it blends along the edge's direction (in the manner of FXAA).
// One full-screen pass of nine filtered reads a pixel: on a software rasteriser a fraction of
// what multisampling costs, which shades, tests depth and stores every sample.
class EdgeSmoother {
public:
    explicit EdgeSmoother(Gpu& gpu);
    ~EdgeSmoother();
    EdgeSmoother(const EdgeSmoother&) = delete;
    EdgeSmoother& operator=(const EdgeSmoother&) = delete;

    // Draws `picture` (a plain texture, any size) over the whole of the current pass.
    void Draw(const Gpu::Image& picture);

private:
    Gpu& gpu_;
    Gpu::Shader shader_;
    Gpu::Pipeline pipeline_;
};

}  // namespace lumi::render
