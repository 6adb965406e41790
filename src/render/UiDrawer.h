#pragma once

#include "render/GlyphAtlas.h"
#include "render/Gpu.h"
#include "render/SpriteImages.h"
#include "render/TextLayout.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumi::engine {
class Canvas;
class GameObject;
class RenderTexture;
}  // namespace lumi::engine

namespace lumi::render {

// Draws the UI model over the scene: every root canvas, bottom first, fitted into the virtual
// screen and centred; in each, the objects depth first in child order. Images (a camera's
// picture, one made at run time or their sprite's, else flat; tint, fill),
// texts, button states, a caret in the focused input field, toggles' boxes, and scroll views
// clipping what they hold. Screen pixels, y down, origin at the top left.
class UiDrawer {
public:
    struct Box {
        float x = 0, y = 0, width = 0, height = 0;
    };

    // Without a font (none found or unreadable) texts are left out, with one warning.
    UiDrawer(Gpu& gpu, std::unique_ptr<GlyphAtlas> atlas);
    ~UiDrawer();
    UiDrawer(const UiDrawer&) = delete;
    UiDrawer& operator=(const UiDrawer&) = delete;

    // Draws into the current pass of the given size.
    void Draw(int width, int height, double timeSeconds);

    // Where a canvas lands on a screen of that size, and back.
    static float CanvasScale(const engine::Canvas& canvas, glm::vec2 screen);
    static Box CanvasToScreen(const engine::Canvas& canvas, glm::vec2 screen, Box canvasRect);
    static glm::vec2 ScreenToCanvas(const engine::Canvas& canvas, glm::vec2 screen, glm::vec2 point);

    GlyphAtlas* atlas() const { return atlas_.get(); }
    // How many run-time pictures (Image::picture) are on the GPU now.
    std::size_t PicturesHeld() const { return sprites_.PicturesHeld(); }

    // The render textures that the UI model's visible images show now: only those pictures are
    // worth a camera's drawing this frame.
    static std::vector<const engine::RenderTexture*> ShownTextures();

    // Where the pictures cameras drew are: an image for a render texture, none (id 0) when it
    // has not been drawn.
    std::function<Gpu::Image(const engine::RenderTexture&)> renderTextures;

private:
    void DrawObject(const engine::GameObject& object, const engine::Canvas& canvas, Box clip);
    void DrawImage(const engine::GameObject& object, Box box);
    void DrawText(const engine::GameObject& object, Box box, float scale, const engine::Canvas& canvas);
    void DrawToggle(const engine::GameObject& object, Box box, float scale);
    // A layout's glyphs with their top-left box corner at `origin`; missing ones as boxes.
    void Glyphs(const TextLayout& layout, glm::vec2 origin, glm::vec4 color, float border);
    void Rect(Box box, glm::vec4 color);
    void Outline(Box box, float thickness, glm::vec4 color);
    void Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 color);
    // A colour picture filling a box (rows bottom first, as a render target holds them).
    void Picture(Box box, Gpu::Image image, glm::vec4 tint);
    void Vertex(glm::vec2 position, glm::vec2 uv, glm::vec4 color);
    void SetClip(Box clip);
    void Flush();

    Gpu& gpu_;
    std::unique_ptr<GlyphAtlas> atlas_;
    SpriteImages sprites_;
    Gpu::Shader shader_, pictureShader_;
    Gpu::Pipeline pipeline_, picturePipeline_;
    Gpu::Buffer vertices_;
    Gpu::Image white_;  // stands in for the atlas when there is no font
    std::vector<float> batch_;
    glm::vec2 screen_{0.0f};
    Box clip_;
    double time_ = 0.0;
};

}  // namespace lumi::render
