/*
 * Acquires the video subsystem, then the window, then the GL context, and releases them in
 * reverse. A constructor that throws gets no destructor call, so each failing step undoes the
 * earlier ones itself. TryOpen turns that exception into null and a text.
 */
#include "render/Window.h"

#include <SDL.h>

#include <stdexcept>

namespace lumi::render {

Window::Window(const std::string& title, int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw std::runtime_error(std::string("no display: ") + SDL_GetError());
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                               SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        // Copied before the cleanup, whose SDL calls may replace the error text.
        const std::string reason = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("no window: " + reason);
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        const std::string reason = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw std::runtime_error("no GL 3.3 core context: " + reason);
    }
    // Applies to the current context, which SDL_GL_CreateContext has just set. The result is
    // ignored, so a driver without vsync still gets a window.
    SDL_GL_SetSwapInterval(1);
}

Window::~Window() {
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::unique_ptr<Window> Window::TryOpen(const std::string& title, int width, int height, std::string& error) {
    try {
        return std::make_unique<Window>(title, width, height);
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

void Window::MakeCurrent() { SDL_GL_MakeCurrent(window_, context_); }
void Window::Swap() { SDL_GL_SwapWindow(window_); }
void Window::DrawableSize(int& width, int& height) const { SDL_GL_GetDrawableSize(window_, &width, &height); }
void Window::Size(int& width, int& height) const { SDL_GetWindowSize(window_, &width, &height); }
unsigned Window::Id() const { return SDL_GetWindowID(window_); }

}  // namespace lumi::render
