/*
 * Builds an EGL context and a renderer on top of it, turning a failure of either into null and a
 * message.
 */
#include "render/OffscreenRenderer.h"

namespace lumi::render {

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::TryCreate(std::string& error) {
    auto context = EglContext::TryCreate(error);
    if (!context) return nullptr;
    try {
        // The Renderer constructor already makes GL objects, so the context comes first.
        auto renderer = std::make_unique<Renderer>();
        return std::unique_ptr<OffscreenRenderer>(new OffscreenRenderer(std::move(context), std::move(renderer)));
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

Renderer& OffscreenRenderer::renderer() {
    context_->MakeCurrent();
    return *renderer_;
}

}  // namespace lumi::render
