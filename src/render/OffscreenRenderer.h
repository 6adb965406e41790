#pragma once

#include "render/EglContext.h"
#include "render/Renderer.h"

#include <memory>
#include <string>

namespace lumi::render {

// A renderer in its own surfaceless EGL context: screenshots of a terminal run, image tests
// and benchmarks. Made only when asked for, so a run that never draws pays nothing.
class OffscreenRenderer {
public:
    // Null with the reason in `error` when no GL context can be had.
    static std::unique_ptr<OffscreenRenderer> TryCreate(std::string& error);

    // Makes the context current (other contexts may have been since).
    Renderer& renderer();

private:
    OffscreenRenderer(std::unique_ptr<EglContext> context, std::unique_ptr<Renderer> renderer)
        : context_(std::move(context)), renderer_(std::move(renderer)) {}

    std::unique_ptr<EglContext> context_;  // first, so it outlives the renderer's GL objects
    std::unique_ptr<Renderer> renderer_;
};

}  // namespace lumi::render
