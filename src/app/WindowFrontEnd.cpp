#include "app/WindowFrontEnd.h"

#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "render/Letterbox.h"
#include "render/Renderer.h"
#include "render/UiDrawer.h"
#include "render/Window.h"

#include <SDL.h>

namespace lumi {

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(LumiApp& app, TerminalFrontEnd& terminal, std::string& error) {
    auto window = render::Window::TryOpen(kTitle, render::Renderer::kWidth, render::Renderer::kHeight, error);
    if (!window) return nullptr;
    std::unique_ptr<render::Renderer> renderer;
    try {
        renderer = std::make_unique<render::Renderer>();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    return std::unique_ptr<WindowFrontEnd>(new WindowFrontEnd(app, terminal, std::move(window), std::move(renderer)));
}

WindowFrontEnd::WindowFrontEnd(LumiApp& app, TerminalFrontEnd& terminal, std::unique_ptr<render::Window> window,
                               std::unique_ptr<render::Renderer> renderer)
    : app_(app),
      terminal_(terminal),
      window_(std::move(window)),
      renderer_(std::move(renderer)),
      lines_(app.Engine().Events(), [this](const std::string& line) {
          constexpr std::size_t kShown = 8;
          captions_.push_back({line, std::chrono::steady_clock::now()});
          if (captions_.size() > kShown) captions_.pop_front();
      }) {
    terminal_.afterFrame = [this] { Frame(); };
    terminal_.quitAtEndOfInput = false;
}

WindowFrontEnd::~WindowFrontEnd() {
    terminal_.afterFrame = nullptr;
    terminal_.quitAtEndOfInput = true;
    window_->MakeCurrent();
    renderer_.reset();  // its GL objects go while their context is still there
}

render::Renderer& WindowFrontEnd::renderer() {
    window_->MakeCurrent();
    return *renderer_;
}

std::string WindowFrontEnd::Describe() const {
    int width = 0, height = 0;
    window_->Size(width, height);
    return std::to_string(width) + " " + std::to_string(height) + " " + renderer_->RendererName();
}

void WindowFrontEnd::Frame() {
    HandleEvents();
    constexpr auto kCaptionTime = std::chrono::seconds(12);
    const auto now = std::chrono::steady_clock::now();
    while (!captions_.empty() && now - captions_.front().shown > kCaptionTime) captions_.pop_front();
    renderer_->captions.clear();
    for (const Caption& caption : captions_) renderer_->captions.push_back(caption.line);
    window_->MakeCurrent();
    renderer_->DrawFrame();
    int width = 0, height = 0;
    window_->DrawableSize(width, height);
    renderer_->Present(width, height);
    window_->Swap();
}

void WindowFrontEnd::HandleEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT: app_.Engine().RequestQuit(); break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) app_.Engine().RequestQuit();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) Pointer(event.button.x, event.button.y, 1);
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT) Pointer(event.button.x, event.button.y, -1);
                break;
            case SDL_MOUSEMOTION: Pointer(event.motion.x, event.motion.y, 0); break;
            default: break;
        }
    }
}

void WindowFrontEnd::Pointer(int windowX, int windowY, int change) {
    // The plain mouse path until the shared input path (touch, wheel, keys) takes over.
    int width = 0, height = 0;
    window_->Size(width, height);
    const auto box = render::Letterbox::Fit(width, height, render::Renderer::kWidth, render::Renderer::kHeight);
    const glm::vec2 screen =
        box.ToScreen({static_cast<float>(windowX), static_cast<float>(windowY)}, render::Renderer::kWidth,
                     render::Renderer::kHeight);
    if (change > 0) held_ = true;
    if (change < 0) held_ = false;
    app_.Engine().GetInput().SetPointer(screen, held_);
    const auto canvases = engine::Canvas::RootCanvases();
    if (canvases.empty()) return;
    const glm::vec2 point = render::UiDrawer::ScreenToCanvas(
        *canvases.back(), {static_cast<float>(render::Renderer::kWidth), static_cast<float>(render::Renderer::kHeight)},
        screen);
    if (engine::EventSystem* events = engine::EventSystem::current()) {
        if (change > 0) events->PointerDown(point);
        else if (change < 0) events->PointerUp(point);
        else if (held_) events->PointerMove(point);
    } else if (change < 0) {
        engine::EventSystem::ClickAt(point);
    }
}

}  // namespace lumi
