#pragma once

#include "render/EdgeSmoother.h"
#include "render/Gpu.h"
#include "render/SceneDrawer.h"
#include "render/UiDrawer.h"

#include <glm/vec4.hpp>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace lumi::engine {
class RenderTexture;
}

namespace lumi::render {

// The frame: the loaded scenes from engine::Camera::Main(), then the UI model, into the
// 1280x720 virtual screen, which a window shows scaled and letterboxed and a screenshot
// writes as it is. Works in any current GL 3.3 core context (EglContext or Window).
// The engine's QualitySettings choose how the 3D picture is drawn: at a lower scale, or
// multisampled or edge-smoothed, it goes to a target of its own and is then scaled, resolved or
// smoothed onto the screen;
// the UI is always drawn at full size on top.
class Renderer {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 720;

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    glm::vec4 clearColor{0.55f, 0.7f, 0.85f, 1.0f};

    // Draws the engine's current state into the virtual screen.
    void DrawFrame();
    // Shows the virtual screen in a window's framebuffer of that size, letterboxed.
    void Present(int windowWidth, int windowHeight);
    // The virtual screen as RGBA8, bottom row first (stalls: tests and screenshots only).
    std::vector<std::uint8_t> ReadPixels();
    // Writes the last frame as a PNG; the reason on failure, else empty.
    std::string Screenshot(const std::filesystem::path& path);

    std::string RendererName() const { return gpu_->RendererName(); }
    // The 3D picture's target as last drawn: its size and samples (the screen's own at full
    // scale without multisampling).
    int SceneWidth() const { return sceneSize_[0]; }
    int SceneHeight() const { return sceneSize_[1]; }
    int SceneSamples() const { return sceneSamples_; }
    bool SceneSmoothed() const { return sceneSmoothed_; }
    // How many cameras drew into their textures in the last frame (only those a visible image shows).
    int TexturePicturesDrawn() const {
        return static_cast<int>(std::count_if(textureTargets_.begin(), textureTargets_.end(),
                                              [](const TextureTarget& t) { return t.drawn; }));
    }
    Gpu& gpu() { return *gpu_; }
    SceneDrawer& scene() { return *scene_; }
    UiDrawer& ui() { return *ui_; }

private:
    struct Target {
        Gpu::Image color, depth;
        Gpu::Pass pass;
    };
    // The targets for a scale and sample count, made again when they change.
    void PrepareSceneTargets(int width, int height, int samples, bool smoothed);
    void DestroyTarget(Target& target);
    // Each camera that draws into a texture, drawn before the picture that may show it.
    void DrawTextureCameras();

    struct TextureTarget {
        std::weak_ptr<engine::RenderTexture> texture;  // gone: the target is let go
        Target target;
        bool drawn = false;
    };

    std::unique_ptr<Gpu> gpu_;
    Gpu::Image color_, depth_;
    Gpu::Pass screen_;
    Target sceneTarget_, resolve_;
    Gpu::Pass edgePass_;  // the screen's colour with the 3D picture's depth, where edges are smoothed
    std::vector<TextureTarget> textureTargets_;
    int sceneSize_[2] = {kWidth, kHeight};
    int sceneSamples_ = 1;
    bool sceneSmoothed_ = false;
    std::unique_ptr<SceneDrawer> scene_;
    std::unique_ptr<EdgeSmoother> edges_;
    std::unique_ptr<UiDrawer> ui_;
};

}  // namespace lumi::render
