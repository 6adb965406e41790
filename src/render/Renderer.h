#pragma once

#include "render/Gpu.h"
#include "render/SceneDrawer.h"
#include "render/UiDrawer.h"

#include <glm/vec4.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumi::render {

// The frame: the loaded scenes from engine::Camera::Main(), then the UI model, into the
// 1280x720 virtual screen, which a window shows scaled and letterboxed and a screenshot
// writes as it is. Works in any current GL 3.3 core context (EglContext or Window).
class Renderer {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    glm::vec4 clearColor{0.55f, 0.7f, 0.85f, 1.0f};
    // Lines shown over the frame at the bottom-left (the window's recent happenings).
    std::vector<std::string> captions;

    // Draws the engine's current state into the virtual screen.
    void DrawFrame();
    // Shows the virtual screen in a window's framebuffer of that size, letterboxed.
    void Present(int windowWidth, int windowHeight);
    // The virtual screen as RGBA8, bottom row first (stalls: tests and screenshots only).
    std::vector<std::uint8_t> ReadPixels();
    // Writes the last frame as a PNG; the reason on failure, else empty.
    std::string Screenshot(const std::filesystem::path& path);

    std::string RendererName() const { return gpu_->RendererName(); }
    Gpu& gpu() { return *gpu_; }
    SceneDrawer& scene() { return *scene_; }
    UiDrawer& ui() { return *ui_; }

private:
    std::unique_ptr<Gpu> gpu_;
    Gpu::Image color_, depth_;
    Gpu::Pass screen_;
    std::unique_ptr<SceneDrawer> scene_;
    std::unique_ptr<UiDrawer> ui_;
};

}  // namespace lumi::render
