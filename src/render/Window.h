#pragma once

#include <memory>
#include <string>

struct SDL_Window;

namespace lumi::render {

// An SDL2 window with a GL 3.3 core context (vsync where the driver allows), resizable.
class Window {
public:
    // Throws std::runtime_error saying why (no display, no GL 3.3 core) when it cannot open.
    Window(const std::string& title, int width, int height);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // A window, or null with the reason in `error`.
    static std::unique_ptr<Window> TryOpen(const std::string& title, int width, int height, std::string& error);

    void MakeCurrent();
    void Swap();
    // The framebuffer's size in pixels (may differ from the window's on high-density screens).
    void DrawableSize(int& width, int& height) const;
    void Size(int& width, int& height) const;
    unsigned Id() const;

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace lumi::render
