#include "render/Renderer.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "render/FontFinder.h"
#include "render/Letterbox.h"
#include "render/PngWriter.h"

#include "engine/Log.h"

namespace lumi::render {

namespace {
std::unique_ptr<GlyphAtlas> LoadFont(Gpu& gpu) {
    const auto font = FontFinder::Find();
    try {
        return std::make_unique<GlyphAtlas>(gpu, font);
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("Texts are not drawn: ") + e.what());
        return nullptr;
    }
}
}  // namespace

Renderer::Renderer() : gpu_(std::make_unique<Gpu>()) {
    color_ = gpu_->MakeImage({kWidth, kHeight, Gpu::PixelFormat::RGBA8, nullptr, true});
    depth_ = gpu_->MakeImage({kWidth, kHeight, Gpu::PixelFormat::Depth24, nullptr, false});
    screen_ = gpu_->MakePass({color_, depth_});
    scene_ = std::make_unique<SceneDrawer>(*gpu_);
    ui_ = std::make_unique<UiDrawer>(*gpu_, LoadFont(*gpu_));
}

Renderer::~Renderer() {
    ui_.reset();
    scene_.reset();
    gpu_->Destroy(screen_);
    gpu_->Destroy(depth_);
    gpu_->Destroy(color_);
}

void Renderer::DrawFrame() {
    gpu_->BeginPass(screen_, {clearColor, true});
    if (engine::Engine::HasCurrent()) {
        if (const engine::Camera* camera = engine::Camera::Main())
            scene_->Draw(*camera, static_cast<float>(kWidth) / kHeight);
        ui_->Draw(kWidth, kHeight, engine::Engine::Current().Time().realtimeSinceStartup);
        ui_->DrawCaptions(captions);
    }
    gpu_->EndPass();
}

void Renderer::Present(int windowWidth, int windowHeight) {
    const Letterbox box = Letterbox::Fit(windowWidth, windowHeight, kWidth, kHeight);
    // GL counts y from the bottom; the bars are even, so only the origin's meaning changes.
    gpu_->Blit(screen_, Gpu::Pass{0, windowWidth, windowHeight}, box.x, windowHeight - box.y - box.height, box.width,
               box.height);
}

std::vector<std::uint8_t> Renderer::ReadPixels() { return gpu_->ReadPixels(screen_); }

std::string Renderer::Screenshot(const std::filesystem::path& path) {
    return PngWriter::WriteBottomUp(path, kWidth, kHeight, ReadPixels());
}

}  // namespace lumi::render
