/*
 * Runs the windowed side of the app: it feeds SDL events to VirtualScreen, draws the scene and
 * overlays recent event lines as captions. Open creates the window and then the renderer, and the
 * constructor hooks Frame into the terminal's afterFrame callback. Each Frame handles input, drops
 * old captions, refreshes the overlay, then draws, presents and swaps. The destructor unhooks the
 * callback before it releases the renderer.
 */
#include "app/WindowFrontEnd.h"

#include "app/VirtualScreen.h"
#include "engine/Engine.h"
#include "engine/KeyCode.h"
#include "render/Renderer.h"
#include "render/Window.h"

#include <SDL.h>

#include <cstdint>
#include <optional>

namespace lumi {

std::unique_ptr<WindowFrontEnd> WindowFrontEnd::Open(LumiApp& app, TerminalFrontEnd& terminal, std::string& error) {
    // The window comes first because the renderer's GL objects live in its context.
    auto window = render::Window::TryOpen(kTitle, render::Renderer::kWidth, render::Renderer::kHeight, error);
    if (!window) return nullptr;
    std::unique_ptr<render::Renderer> renderer;
    try {
        renderer = std::make_unique<render::Renderer>();
    } catch (const std::exception& e) {
        // Returning from here also destroys the window, so a failed Open leaves nothing behind but
        // the error text.
        error = e.what();
        return nullptr;
    }
    return std::unique_ptr<WindowFrontEnd>(new WindowFrontEnd(app, terminal, std::move(window), std::move(renderer)));
}

// The line callback and the afterFrame hook both capture this, so the object has to stay at one
// address for as long as they are installed.
WindowFrontEnd::WindowFrontEnd(LumiApp& app, TerminalFrontEnd& terminal, std::unique_ptr<render::Window> window,
                               std::unique_ptr<render::Renderer> renderer)
    : app_(app),
      terminal_(terminal),
      window_(std::move(window)),
      renderer_(std::move(renderer)),
      lines_(app.Engine().Events(), [this](const std::string& line) {
          // A ninth line pushes out the oldest, even if its display time is not over.
          constexpr std::size_t kShown = 8;
          captions_.push_back({line, std::chrono::steady_clock::now()});
          if (captions_.size() > kShown) captions_.pop_front();
          captionsChanged_ = true;
      }) {
    // Both settings live in the terminal and would outlast this object, so the destructor puts
    // them back.
    terminal_.afterFrame = [this] { Frame(); };
    terminal_.quitAtEndOfInput = false;
}

WindowFrontEnd::~WindowFrontEnd() {
    // Cleared first, because the hook would otherwise call Frame on a destroyed object.
    terminal_.afterFrame = nullptr;
    terminal_.quitAtEndOfInput = true;
    window_->MakeCurrent();
    renderer_.reset();  // its GL objects go while their context is still there
}

// Makes the window's context current before handing the renderer out, so the caller can use it for
// GL work at once.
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
    // Captions are stored in order of arrival, so the front is always the oldest and the loop can
    // stop at the first one still young enough.
    while (!captions_.empty() && now - captions_.front().shown > kCaptionTime) {
        captions_.pop_front();
        captionsChanged_ = true;
    }
    // Placed anew as lines come and go, and now and then as panels open and Lumi moves.
    constexpr auto kReplace = std::chrono::milliseconds(500);
    // A change is shown at once; otherwise the overlay is placed again about every half second,
    // and only while there are lines. When the last caption expires, the change flag still causes
    // one Show with an empty list.
    if (captionsChanged_ || (!captions_.empty() && now - captionsPlaced_ > kReplace)) {
        std::vector<std::string> lines;
        for (const Caption& caption : captions_) lines.push_back(caption.line);
        overlay_.Show(lines);
        captionsChanged_ = false;
        captionsPlaced_ = now;
    }
    window_->MakeCurrent();
    renderer_->DrawFrame();
    int width = 0, height = 0;
    // Presenting uses the drawable size, which on high-density displays can differ from the window
    // size that HandleEvents uses for mouse points.
    window_->DrawableSize(width, height);
    renderer_->Present(width, height);
    window_->Swap();
}

namespace {
// The keys the input path takes; none for the rest.
std::optional<engine::KeyCode> KeyOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_RETURN:
        // Keypad Enter counts as Return, so either key submits a field.
        case SDLK_KP_ENTER:
            return engine::KeyCode::Return;
        case SDLK_ESCAPE:
            return engine::KeyCode::Escape;
        case SDLK_BACKSPACE:
            return engine::KeyCode::Backspace;
        case SDLK_TAB:
            return engine::KeyCode::Tab;
        case SDLK_SPACE:
            return engine::KeyCode::Space;
        case SDLK_UP:
            return engine::KeyCode::UpArrow;
        case SDLK_DOWN:
            return engine::KeyCode::DownArrow;
        case SDLK_LEFT:
            return engine::KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return engine::KeyCode::RightArrow;
        default:
            // Other keys are dropped here; typed characters arrive separately as SDL_TEXTINPUT.
            return std::nullopt;
    }
}
}  // namespace

void WindowFrontEnd::HandleEvents() {
    VirtualScreen& input = VirtualScreen::Current();
    glm::ivec2 size{0, 0};
    // Read once per call, so the events drained below are all mapped with the same window size. An
    // empty window makes FromWindow return none, and pointer events are then skipped.
    window_->Size(size.x, size.y);
    const auto at = [&](float x, float y) { return VirtualScreen::FromWindow({x, y}, size); };
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                app_.Engine().RequestQuit();
                break;
            case SDL_WINDOWEVENT:
                // Closing the window and SDL_QUIT both only request the quit; the loop goes on
                // draining events.
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) app_.Engine().RequestQuit();
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // Touches also arrive as fingers; their mouse copies would count twice.
                if (event.button.button != SDL_BUTTON_LEFT || event.button.which == SDL_TOUCH_MOUSEID) break;
                if (auto point = at(static_cast<float>(event.button.x), static_cast<float>(event.button.y)))
                    input.MouseButton(*point, event.type == SDL_MOUSEBUTTONDOWN);
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.which == SDL_TOUCH_MOUSEID) break;
                if (auto point = at(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)))
                    input.MouseMove(*point);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // SDL gives touch positions as fractions of the window. In a 1600x720 window, x =
                // 0.5 becomes pixel 800, and taking off the 160 pixel bar gives 640 on the virtual
                // screen.
                auto point =
                    at(event.tfinger.x * static_cast<float>(size.x), event.tfinger.y * static_cast<float>(size.y));
                if (!point) break;
                const auto finger = static_cast<std::int64_t>(event.tfinger.fingerId);
                if (event.type == SDL_FINGERDOWN)
                    input.FingerDown(finger, *point);
                else if (event.type == SDL_FINGERMOTION)
                    input.FingerMove(finger, *point);
                else
                    input.FingerUp(finger, *point);
                break;
            }
            case SDL_MOUSEWHEEL:
                input.Wheel(static_cast<float>(event.wheel.y));
                break;
            case SDL_TEXTINPUT:
                input.Text(event.text.text);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Repeats of a held key come as further SDL_KEYDOWN events and are passed on, so
                // holding Backspace keeps sending it to the field.
                if (auto key = KeyOf(event.key.keysym.sym)) input.Key(*key, event.type == SDL_KEYDOWN);
                break;
            default:
                break;
        }
    }
}

}  // namespace lumi
