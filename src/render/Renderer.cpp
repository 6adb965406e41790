#include "render/Renderer.h"

#include "engine/Camera.h"
#include "engine/Engine.h"
#include "render/FontFinder.h"
#include "render/Letterbox.h"
#include "render/PngWriter.h"

#include "engine/Log.h"
#include "engine/QualitySettings.h"

#include <algorithm>
#include <cmath>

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
    edges_ = std::make_unique<EdgeSmoother>(*gpu_);
    ui_ = std::make_unique<UiDrawer>(*gpu_, LoadFont(*gpu_));
    ui_->renderTextures = [this](const engine::RenderTexture& texture) {
        for (const TextureTarget& t : textureTargets_)
            if (t.drawn && t.texture.lock().get() == &texture) return t.target.color;
        return Gpu::Image{};
    };
}

Renderer::~Renderer() {
    for (TextureTarget& t : textureTargets_) DestroyTarget(t.target);
    if (edgePass_.id) gpu_->Destroy(edgePass_);
    DestroyTarget(sceneTarget_);
    DestroyTarget(resolve_);
    ui_.reset();
    edges_.reset();
    scene_.reset();
    gpu_->Destroy(screen_);
    gpu_->Destroy(depth_);
    gpu_->Destroy(color_);
}

void Renderer::DestroyTarget(Target& target) {
    if (!target.pass.id) return;
    gpu_->Destroy(target.pass);
    gpu_->Destroy(target.depth);
    gpu_->Destroy(target.color);
    target = {};
}

void Renderer::PrepareSceneTargets(int width, int height, int samples, bool smoothed) {
    samples = std::min(samples, gpu_->MaxSamples());
    if (width == sceneSize_[0] && height == sceneSize_[1] && samples == sceneSamples_ && smoothed == sceneSmoothed_)
        return;
    DestroyTarget(sceneTarget_);
    DestroyTarget(resolve_);
    if (edgePass_.id) gpu_->Destroy(edgePass_);
    edgePass_ = {};
    sceneSize_[0] = width, sceneSize_[1] = height, sceneSamples_ = samples, sceneSmoothed_ = smoothed;
    if (width == kWidth && height == kHeight && samples <= 1 && !smoothed) return;  // straight onto the screen
    auto make = [&](int s) {
        Target t;
        t.color = gpu_->MakeImage({width, height, Gpu::PixelFormat::RGBA8, nullptr, true, s});
        t.depth = gpu_->MakeImage({width, height, Gpu::PixelFormat::Depth24, nullptr, false, s});
        t.pass = gpu_->MakePass({t.color, t.depth});
        return t;
    };
    sceneTarget_ = make(samples);
    // A multisampled picture resolves only at its own size, and is not read as a texture: a
    // smaller or smoothed one goes through a plain target.
    if (samples > 1 && (width != kWidth || height != kHeight || smoothed)) resolve_ = make(1);
    // The picture is copied onto the screen as it is, and smoothed there with its own depth.
    if (samples <= 1 && smoothed && width == kWidth && height == kHeight)
        edgePass_ = gpu_->MakePass({color_, sceneTarget_.depth});
}

void Renderer::DrawTextureCameras() {
    for (TextureTarget& t : textureTargets_) t.drawn = false;
    // A picture no visible image shows is not drawn: its camera would cost a second frame's
    // vertex work for nothing (the chat panel's face close-up, while the chat is closed).
    const std::vector<const engine::RenderTexture*> shown = UiDrawer::ShownTextures();
    for (const engine::Camera* camera : engine::Engine::Current().FindObjectsOfType<engine::Camera>()) {
        if (!camera->targetTexture || !camera->isActiveAndEnabled()) continue;
        const std::shared_ptr<engine::RenderTexture>& texture = camera->targetTexture;
        if (std::find(shown.begin(), shown.end(), texture.get()) == shown.end()) continue;
        auto found = std::find_if(textureTargets_.begin(), textureTargets_.end(),
                                  [&](const TextureTarget& t) { return t.texture.lock() == texture; });
        if (found == textureTargets_.end()) {
            TextureTarget made{texture, {}, false};
            made.target.color =
                gpu_->MakeImage({texture->width(), texture->height(), Gpu::PixelFormat::RGBA8, nullptr, true});
            made.target.depth =
                gpu_->MakeImage({texture->width(), texture->height(), Gpu::PixelFormat::Depth24, nullptr, false});
            made.target.pass = gpu_->MakePass({made.target.color, made.target.depth});
            textureTargets_.push_back(made);
            found = textureTargets_.end() - 1;
        }
        scene_->Prepare(*camera, 0, false);
        gpu_->BeginPass(found->target.pass, {clearColor, true});
        scene_->Draw(*camera, static_cast<float>(texture->width()) / static_cast<float>(texture->height()), false);
        gpu_->EndPass();
        found->drawn = true;
    }
    // Pictures no camera or image shares any more leave the GPU.
    std::erase_if(textureTargets_, [this](TextureTarget& t) {
        if (!t.texture.expired()) return false;
        DestroyTarget(t.target);
        return true;
    });
}

void Renderer::DrawFrame() {
    if (!engine::Engine::HasCurrent()) {
        gpu_->BeginPass(screen_, {clearColor, true});
        gpu_->EndPass();
        return;
    }
    const auto& quality = engine::Engine::Current().RunState<engine::QualitySettings>();
    const float scale = std::isfinite(quality.renderScale) ? std::clamp(quality.renderScale, 0.25f, 1.0f) : 1.0f;
    PrepareSceneTargets(static_cast<int>(std::lround(kWidth * scale)), static_cast<int>(std::lround(kHeight * scale)),
                        std::max(1, quality.msaaSamples), quality.smoothEdges);
    DrawTextureCameras();
    const engine::Camera* camera = engine::Camera::Main();
    const float aspect = static_cast<float>(kWidth) / kHeight;
    if (camera) scene_->Prepare(*camera, quality.shadowMapSize, quality.softShadows);
    if (sceneTarget_.pass.id) {
        gpu_->BeginPass(sceneTarget_.pass, {clearColor, true});
        if (camera) scene_->Draw(*camera, aspect, quality.auraGlow);
        gpu_->EndPass();
        const Target* picture = &sceneTarget_;
        if (resolve_.pass.id) {
            gpu_->Copy(sceneTarget_.pass, resolve_.pass);
            picture = &resolve_;
        }
        if (picture->color.samples <= 1) {
            // At the screen's size the picture is copied as it is (a plain memory copy on
            // llvmpipe); scaled, it is stretched over the screen by one textured triangle, which
            // there is cheaper than a scaling blit. The smoothing then rewrites only its edges.
            // The smoothing marks the edges in a depth buffer: the scene's own, or the screen's
            // cleared.
            if (edgePass_.id) {
                gpu_->Copy(picture->pass, screen_);
                gpu_->BeginPass(edgePass_, {clearColor, false});
                edges_->Smooth(picture->color);
                gpu_->EndPass();
                gpu_->BeginPass(screen_, {clearColor, false});
            } else {
                gpu_->BeginPass(screen_, {clearColor, sceneSmoothed_});
                edges_->Draw(picture->color);
                if (sceneSmoothed_) edges_->Smooth(picture->color);
            }
        } else {
            gpu_->Copy(picture->pass, screen_);  // resolved at its own size
            gpu_->BeginPass(screen_, {clearColor, false});
        }
    } else {
        gpu_->BeginPass(screen_, {clearColor, true});
        if (camera) scene_->Draw(*camera, aspect, quality.auraGlow);
    }
    ui_->Draw(kWidth, kHeight, engine::Engine::Current().Time().realtimeSinceStartup);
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
