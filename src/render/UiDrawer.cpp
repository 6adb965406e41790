/*
 * Draws the canvases as coloured, textured triangles in screen pixels. Draw walks each root canvas
 * depth first, and the per-component methods turn what they find into vertices appended to batch_.
 * Flat shapes and glyphs share the atlas texture, so they gather in one batch until Flush sends
 * it; a change of clip or a picture with its own texture forces a flush first. There is no depth
 * test, so the order of the calls alone decides what covers what. Between calls pipeline_ must be
 * the applied pipeline and clip_ must match the GPU's scissor, because Flush and SetClip rely on
 * both.
 */
#include "render/UiDrawer.h"

#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/RenderTexture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cmath>

namespace lumi::render {

namespace {
// Takes pixels with y down to clip space with y up: on a screen 800 wide, x 400 becomes 0, and y 0
// becomes 1, the top edge.
constexpr const char* kVertexShader = R"(#version 330 core
in vec2 aPosition;
in vec2 aUv;
in vec4 aColor;
uniform vec4 uScreen;  // width, height
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = vec4(aPosition.x / uScreen.x * 2.0 - 1.0, 1.0 - aPosition.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// The atlas holds coverage in its red channel, which scales only the alpha. Flat shapes sample a
// white texel, so their colour comes through unchanged.
constexpr const char* kFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() {
    fragColor = vec4(vColor.rgb, vColor.a * texture(uAtlas, vUv).r);
}
)";

constexpr const char* kPictureFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uAtlas;
out vec4 fragColor;
void main() { fragColor = texture(uAtlas, vUv) * vColor; }
)";

// Position, uv and colour: 2 + 2 + 4 floats. The attribute offsets in the constructor and the
// order in Vertex must agree with it.
constexpr std::size_t kVertexFloats = 8;

// Boxes that do not meet give size 0, not a negative one: spans 0 to 10 and 20 to 30 give x0 = 20,
// x1 = 10 and width 0.
UiDrawer::Box Intersect(UiDrawer::Box a, UiDrawer::Box b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

UiDrawer::Box FromRect(const engine::Rect& r) { return {r.x, r.y, r.width, r.height}; }

// A control's look for its state: greyed when it cannot be used, darker while pressed.
glm::vec4 StateTint(const engine::GameObject& object) {
    const auto* selectable = object.GetComponent<engine::Selectable>();
    if (!selectable) return glm::vec4(1.0f);
    // Tested before pressed(), so a control disabled while held down shows as greyed.
    if (!selectable->IsInteractable()) return {0.7f, 0.7f, 0.7f, 0.5f};
    if (selectable->pressed()) return {0.75f, 0.75f, 0.75f, 1.0f};
    return glm::vec4(1.0f);
}
}  // namespace

UiDrawer::UiDrawer(Gpu& gpu, std::unique_ptr<GlyphAtlas> atlas) : gpu_(gpu), atlas_(std::move(atlas)), sprites_(gpu) {
    shader_ = gpu_.MakeShader({kVertexShader, kFragmentShader, {"aPosition", "aUv", "aColor"}});
    Gpu::PipelineDesc desc;
    desc.shader = shader_;
    desc.attributes = {{0, Gpu::VertexFormat::Float2, 0},
                       {0, Gpu::VertexFormat::Float2, 2 * sizeof(float)},
                       {0, Gpu::VertexFormat::Float4, 4 * sizeof(float)}};
    desc.bufferStrides = {kVertexFloats * sizeof(float)};
    desc.indexed = false;
    desc.depthTest = false;
    desc.depthWrite = false;
    desc.blend = Gpu::Blend::Alpha;
    pipeline_ = gpu_.MakePipeline(desc);
    // Pictures keep the same vertex layout and blending and differ only in the fragment shader, so
    // both pipelines can draw from vertices_.
    pictureShader_ = gpu_.MakeShader({kVertexShader, kPictureFragmentShader, {"aPosition", "aUv", "aColor"}});
    desc.shader = pictureShader_;
    picturePipeline_ = gpu_.MakePipeline(desc);
    // Made empty: each flush uploads the batch with its size.
    vertices_ = gpu_.MakeBuffer({Gpu::BufferType::Vertex, Gpu::Usage::Dynamic, nullptr, 0});
    const std::uint8_t white = 255;
    // Stands in for the atlas when there is no font, so flat shapes still draw.
    white_ = gpu_.MakeImage({1, 1, Gpu::PixelFormat::R8, &white, false});
    if (!atlas_) engine::Log::Warning("No font could be loaded: texts are not drawn");
}

UiDrawer::~UiDrawer() {
    gpu_.Destroy(vertices_);
    gpu_.Destroy(white_);
    gpu_.Destroy(shader_);
    gpu_.Destroy(pictureShader_);
}

// The smaller ratio lets the whole canvas fit: 800 x 600 on a 1600 x 900 screen gives min(2, 1.5)
// = 1.5. A root with no RectTransform or an empty one counts as scale 1, which also keeps
// ScreenToCanvas from dividing by zero on such a root.
float UiDrawer::CanvasScale(const engine::Canvas& canvas, glm::vec2 screen) {
    const auto* root = canvas.gameObject()->GetComponent<engine::RectTransform>();
    if (!root) return 1.0f;
    const engine::Rect r = root->WorldRect();
    if (r.width <= 0.0f || r.height <= 0.0f) return 1.0f;
    return std::min(screen.x / r.width, screen.y / r.height);
}

// Scales the box and centres the canvas in the space left over. For an 800 x 600 root at the
// origin on a 1600 x 900 screen, s is 1.5 and offset (200, 0), so a box of 100 x 50 at the origin
// lands at (200, 825) with size 150 x 75.
UiDrawer::Box UiDrawer::CanvasToScreen(const engine::Canvas& canvas, glm::vec2 screen, Box c) {
    const auto* root = canvas.gameObject()->GetComponent<engine::RectTransform>();
    const engine::Rect r = root ? root->WorldRect() : engine::Rect{0, 0, screen.x, screen.y};
    const float s = CanvasScale(canvas, screen);
    const glm::vec2 offset = (screen - glm::vec2(r.width, r.height) * s) * 0.5f;
    // Canvas units run y up from the root's bottom edge; the screen's y runs down from its top.
    return {offset.x + (c.x - r.x) * s, offset.y + (r.y + r.height - (c.y + c.height)) * s, c.width * s, c.height * s};
}

// The inverse of CanvasToScreen for a point; both must use the same scale and offset. In that
// method's example, (200, 825) comes back as (0, 50), the top-left corner of the box with y up.
glm::vec2 UiDrawer::ScreenToCanvas(const engine::Canvas& canvas, glm::vec2 screen, glm::vec2 p) {
    const auto* root = canvas.gameObject()->GetComponent<engine::RectTransform>();
    const engine::Rect r = root ? root->WorldRect() : engine::Rect{0, 0, screen.x, screen.y};
    const float s = CanvasScale(canvas, screen);
    const glm::vec2 offset = (screen - glm::vec2(r.width, r.height) * s) * 0.5f;
    return {r.x + (p.x - offset.x) / s, r.y + r.height - (p.y - offset.y) / s};
}

void UiDrawer::Draw(int width, int height, double timeSeconds) {
    screen_ = {static_cast<float>(width), static_cast<float>(height)};
    time_ = timeSeconds;
    // Before any lookup, so a new picture made where a dropped one lived is uploaded afresh.
    sprites_.ReleaseUnshared();
    gpu_.ApplyPipeline(pipeline_);
    gpu_.SetUniform("uScreen", glm::vec4(screen_, 0.0f, 0.0f));
    gpu_.SetUniform("uAtlas", 0);
    const Box whole{0, 0, screen_.x, screen_.y};
    // clip_ and the scissor are reset together: SetClip skips a box equal to clip_, so a stale
    // value would leave the wrong scissor in force.
    clip_ = whole;
    gpu_.ApplyScissor(0, 0, -1, -1);
    for (engine::Canvas* canvas : engine::Canvas::RootCanvases()) DrawObject(*canvas->gameObject(), *canvas, whole);
    // The last batch must go out before the scissor is reset, or it would lose its clip.
    Flush();
    gpu_.ApplyScissor(0, 0, -1, -1);
}

namespace {
// Follows the same active checks as DrawObject and likewise passes over images without a
// RectTransform, though their children are still visited. A texture shown by several images is
// listed once. The raw pointers do not keep the textures alive.
void CollectShown(const engine::GameObject& object, std::vector<const engine::RenderTexture*>& shown) {
    if (!object.IsAlive() || !object.activeInHierarchy()) return;
    if (const auto* image = object.GetComponent<engine::Image>();
        image && image->enabled() && image->texture && object.GetComponent<engine::RectTransform>() &&
        std::find(shown.begin(), shown.end(), image->texture.get()) == shown.end())
        shown.push_back(image->texture.get());
    for (const engine::Transform* child : object.transform().children()) CollectShown(*child->gameObject(), shown);
}
}  // namespace

std::vector<const engine::RenderTexture*> UiDrawer::ShownTextures() {
    std::vector<const engine::RenderTexture*> shown;
    for (engine::Canvas* canvas : engine::Canvas::RootCanvases()) CollectShown(*canvas->gameObject(), shown);
    return shown;
}

// Draws the object before its children, so they lie on top of it and later siblings on top of
// earlier ones. `clip` is a copy: a ScrollRect narrows it for its descendants only, leaving its
// own image and its siblings as they were.
void UiDrawer::DrawObject(const engine::GameObject& object, const engine::Canvas& canvas, Box clip) {
    if (!object.IsAlive() || !object.activeInHierarchy()) return;
    if (const auto* rect = object.GetComponent<engine::RectTransform>()) {
        const Box box = CanvasToScreen(canvas, screen_, FromRect(rect->WorldRect()));
        // Set again for each object, since a subtree drawn before may have left a narrower clip.
        SetClip(clip);
        DrawImage(object, box);
        DrawToggle(object, box, CanvasScale(canvas, screen_) * rect->WorldScale().y);
        DrawText(object, box, CanvasScale(canvas, screen_) * rect->WorldScale().y, canvas);
        if (const auto* scroll = object.GetComponent<engine::ScrollRect>(); scroll && scroll->enabled()) {
            // Without a viewport the ScrollRect's own rectangle clips its content.
            const engine::RectTransform* view = scroll->viewport.Get() ? scroll->viewport.Get() : rect;
            clip = Intersect(clip, CanvasToScreen(canvas, screen_, FromRect(view->WorldRect())));
        }
    }
    for (const engine::Transform* child : object.transform().children()) DrawObject(*child->gameObject(), canvas, clip);
}

// Picks the first source that yields an image: the render texture, the run-time picture, the named
// sprite, then the flat colour. The Filled type skips the picture and the sprite, so unless a
// render texture is shown it is a partial shape in flat colour.
void UiDrawer::DrawImage(const engine::GameObject& object, Box box) {
    const auto* image = object.GetComponent<engine::Image>();
    if (!image || !image->enabled()) return;
    const glm::vec4 color = image->color * StateTint(object);
    if (image->texture && renderTextures) {
        const Gpu::Image picture = renderTextures(*image->texture);
        // Id 0 means there is no image to show for this texture, and the other sources get their
        // turn.
        if (picture.id) {
            Picture(box, picture, color);
            return;
        }
    }
    if (image->type != engine::Image::Type::Filled) {
        if (const Gpu::Image picture = sprites_.Find(image->picture); picture.id)
            Picture(box, picture, color);
        else if (const Gpu::Image sprite = sprites_.Find(image->sprite); sprite.id)
            Picture(box, sprite, color);
        else
            Rect(box, color);
        return;
    }
    const float fill = image->fillAmount();
    if (fill <= 0.0f) return;
    using Method = engine::Image::FillMethod;
    switch (image->fillMethod) {
        case Method::Horizontal: {
            // At fill 0.25 a box 200 wide gets a bar of 50, starting at box.x, or at box.x + 150
            // for origin 1.
            const float w = box.width * fill;
            Rect({image->fillOrigin == 1 ? box.x + box.width - w : box.x, box.y, w, box.height}, color);
            return;
        }
        case Method::Vertical: {
            const float h = box.height * fill;
            // Origin 0 is the bottom edge; the screen's y runs down.
            Rect({box.x, image->fillOrigin == 1 ? box.y : box.y + box.height - h, box.width, h}, color);
            return;
        }
        default: {
            // A pie from the centre, starting at the top, over the method's share of a turn.
            const float turn = image->fillMethod == Method::Radial90    ? 0.25f
                               : image->fillMethod == Method::Radial180 ? 0.5f
                                                                        : 1.0f;
            // Radial180 at fill 0.5 sweeps 0.5 * 0.5 * 2 pi, a quarter turn. In `point`, angle 0
            // is up and a quarter turn is right, so positive sweeps run clockwise on screen.
            const float sweep = fill * turn * glm::two_pi<float>() * (image->fillClockwise ? 1.0f : -1.0f);
            const glm::vec2 centre{box.x + box.width * 0.5f, box.y + box.height * 0.5f};
            const glm::vec2 radius{box.width * 0.5f, box.height * 0.5f};
            // Each triangle spans about 0.1 radian, 62 of them for a full turn; small sweeps still
            // get three.
            const int steps = std::max(3, static_cast<int>(std::abs(sweep) / 0.1f));
            auto point = [&](float a) { return centre + glm::vec2(std::sin(a), -std::cos(a)) * radius * 1.415f; };
            // The pie reaches past the box's corners, so the box clips it.
            const Box outer = clip_;
            // SetClip flushes when the box changes, so earlier shapes keep the outer clip, and
            // restoring it below sends the pie under the narrow one.
            SetClip(Intersect(outer, box));
            for (int i = 0; i < steps; ++i) {
                const float a0 = sweep * static_cast<float>(i) / steps, a1 = sweep * static_cast<float>(i + 1) / steps;
                Triangle(centre, point(a0), point(a1), color);
            }
            SetClip(outer);
            return;
        }
    }
}

// Puts the tick box at the left of the control, centred in height. At scale 1 in a box 40 high,
// side is 24 and the mark starts 8 down; a lower box shrinks the mark to its height. The tick is
// inset by a quarter on each side, here 6, leaving 12 x 12.
void UiDrawer::DrawToggle(const engine::GameObject& object, Box box, float scale) {
    const auto* toggle = object.GetComponent<engine::Toggle>();
    if (!toggle || !toggle->enabled()) return;
    const glm::vec4 tint = StateTint(object);
    const float side = std::min(box.height, 24.0f * scale);
    const Box mark{box.x + 2.0f * scale, box.y + (box.height - side) * 0.5f, side, side};
    Rect(mark, glm::vec4(0.97f, 0.96f, 0.93f, 1.0f) * tint);
    Outline(mark, std::max(1.0f, 2.0f * scale), glm::vec4(0.25f, 0.22f, 0.2f, 1.0f) * tint);
    if (toggle->isOn()) {
        const float inset = side * 0.25f;
        Rect({mark.x + inset, mark.y + inset, side - 2 * inset, side - 2 * inset},
             glm::vec4(0.2f, 0.55f, 0.3f, 1.0f) * tint);
    }
}

void UiDrawer::DrawText(const engine::GameObject& object, Box box, float scale, const engine::Canvas& canvas) {
    (void)canvas;
    const auto* text = object.GetComponent<engine::Text>();
    const auto* field = object.GetComponent<engine::InputField>();
    // Blinks with the time given to Draw: shown for the first half of each second, hidden for the
    // second half.
    const bool caret = field && field->isFocused() && field->enabled() && std::fmod(time_, 1.0) < 0.5;
    // A focused field needs its caret even when the object has no enabled Text of its own, so that
    // alone does not end the method.
    if (!atlas_ || ((!text || !text->enabled()) && !caret)) return;
    // The field's text component decides font size, wrapping and alignment, so the caret is laid
    // out like the text it follows.
    const auto* shown = field && field->textComponent.Get() ? field->textComponent.Get() : text;
    TextLayout::Options options;
    options.pixelSize = static_cast<int>(std::lround((shown ? shown->fontSize : 14) * scale));
    options.boxWidth = box.width;
    options.boxHeight = box.height;
    options.wrap = shown ? shown->wrap : true;
    options.lineSpacing = shown ? shown->lineSpacing : 1.0f;
    if (shown) {
        // The anchors run row by row, top first, three to a row.
        const int anchor = static_cast<int>(shown->alignment);
        constexpr TextLayout::Align kAlong[] = {TextLayout::Align::Start, TextLayout::Align::Center, TextLayout::Align::End};
        // Anchor 5 gives 5 % 3 = 2, End along the line, and 5 / 3 = 1, Center down the box: middle
        // right. This needs the alignment values to run from 0 to 8.
        options.horizontal = kAlong[anchor % 3];
        options.vertical = kAlong[anchor / 3];
    }
    if (text && text->enabled()) {
        const TextLayout layout = TextLayout::Make(*atlas_, text->text, options);
        const glm::vec4 color = text->color;
        Glyphs(layout, {box.x, box.y}, color, std::max(1.0f, options.pixelSize / 14.0f));
    }
    if (caret) {
        // The caret sits after the text the field shows, in that text's own box.
        Box at = box;
        if (shown && shown != text)
            if (const auto* rect = shown->gameObject()->GetComponent<engine::RectTransform>())
                at = CanvasToScreen(canvas, screen_, FromRect(rect->WorldRect()));
        options.boxWidth = at.width;
        options.boxHeight = at.height;
        // Laid out only to find the caret and the line height; these glyphs are not drawn. Using
        // the shown text's box makes the lines wrap at the same places.
        const TextLayout layout = TextLayout::Make(*atlas_, field->text(), options);
        const glm::vec4 color = shown ? shown->color : glm::vec4(0, 0, 0, 1);
        Rect({at.x + layout.caret.x, at.y + layout.caret.y, std::max(1.0f, scale * 2.0f), layout.lineHeight}, color);
    }
}

// Each glyph is two triangles, from its top-left corner (pen plus bearing) to that corner plus its
// size. A missing glyph becomes a hollow box of its size, `border` pixels thick, so the gap stays
// visible.
void UiDrawer::Glyphs(const TextLayout& layout, glm::vec2 origin, glm::vec4 color, float border) {
    for (const TextLayout::Placed& p : layout.glyphs) {
        const glm::vec2 a = origin + p.pen + p.glyph.bearing, b = a + p.glyph.size;
        if (p.glyph.missing) {
            Outline({a.x, a.y, p.glyph.size.x, p.glyph.size.y}, border, color);
            continue;
        }
        Vertex(a, p.glyph.uvMin, color);
        Vertex({b.x, a.y}, {p.glyph.uvMax.x, p.glyph.uvMin.y}, color);
        Vertex(b, p.glyph.uvMax, color);
        Vertex(a, p.glyph.uvMin, color);
        Vertex(b, p.glyph.uvMax, color);
        Vertex({a.x, b.y}, {p.glyph.uvMin.x, p.glyph.uvMax.y}, color);
    }
}

// Uses the atlas's white texel, so rectangles join the same batch as glyphs without a texture
// change. Empty or fully transparent boxes add nothing, which lets callers pass sizes that came
// out zero or negative.
void UiDrawer::Rect(Box box, glm::vec4 color) {
    if (box.width <= 0.0f || box.height <= 0.0f || color.a <= 0.0f) return;
    const glm::vec2 uv = atlas_ ? atlas_->WhiteUv() : glm::vec2(0.0f);
    const glm::vec2 a{box.x, box.y}, b{box.x + box.width, box.y + box.height};
    Vertex(a, uv, color);
    Vertex({b.x, a.y}, uv, color);
    Vertex(b, uv, color);
    Vertex(a, uv, color);
    Vertex(b, uv, color);
    Vertex({a.x, b.y}, uv, color);
}

void UiDrawer::Picture(Box box, Gpu::Image image, glm::vec4 tint) {
    if (box.width <= 0.0f || box.height <= 0.0f || tint.a <= 0.0f) return;
    // What is batched so far lies under the picture and must be drawn first. This also leaves
    // batch_ empty, so it can carry the picture's six vertices alone.
    Flush();
    const glm::vec2 a{box.x, box.y}, b{box.x + box.width, box.y + box.height};
    // The picture's bottom row is its first: v runs up the screen.
    Vertex(a, {0, 1}, tint);
    Vertex({b.x, a.y}, {1, 1}, tint);
    Vertex(b, {1, 0}, tint);
    Vertex(a, {0, 1}, tint);
    Vertex(b, {1, 0}, tint);
    Vertex({a.x, b.y}, {0, 0}, tint);
    gpu_.ApplyPipeline(picturePipeline_);
    gpu_.SetUniform("uScreen", glm::vec4(screen_, 0.0f, 0.0f));
    gpu_.SetUniform("uAtlas", 0);
    gpu_.UpdateBuffer(vertices_, Gpu::BufferType::Vertex, batch_.data(), batch_.size() * sizeof(float));
    gpu_.ApplyBindings({{vertices_}, {}, {image}});
    gpu_.Draw(0, static_cast<int>(batch_.size() / kVertexFloats));
    batch_.clear();
    // Flush does not apply a pipeline itself, so the shared one has to be back in place, with its
    // uniforms, before anything else is batched.
    gpu_.ApplyPipeline(pipeline_);
    gpu_.SetUniform("uScreen", glm::vec4(screen_, 0.0f, 0.0f));
    gpu_.SetUniform("uAtlas", 0);
}

// The side bars stop short of the top and bottom ones, so no corner is painted twice, which would
// show in a translucent colour. When the box is no higher than 2 * t, Rect drops the side bars.
void UiDrawer::Outline(Box b, float t, glm::vec4 color) {
    Rect({b.x, b.y, b.width, t}, color);
    Rect({b.x, b.y + b.height - t, b.width, t}, color);
    Rect({b.x, b.y + t, t, b.height - 2 * t}, color);
    Rect({b.x + b.width - t, b.y + t, t, b.height - 2 * t}, color);
}

void UiDrawer::Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, glm::vec4 color) {
    const glm::vec2 uv = atlas_ ? atlas_->WhiteUv() : glm::vec2(0.0f);
    Vertex(a, uv, color);
    Vertex(b, uv, color);
    Vertex(c, uv, color);
}

// Appends kVertexFloats floats in the order the pipelines read them; Flush and Picture divide by
// that count to get the number of vertices.
void UiDrawer::Vertex(glm::vec2 p, glm::vec2 uv, glm::vec4 c) {
    batch_.insert(batch_.end(), {p.x, p.y, uv.x, uv.y, c.r, c.g, c.b, c.a});
}

void UiDrawer::SetClip(Box clip) {
    if (clip.x == clip_.x && clip.y == clip_.y && clip.width == clip_.width && clip.height == clip_.height) return;
    // The waiting vertices belong to the old clip, so they go out before the scissor changes. The
    // early return above spares a draw call when neighbours share a clip.
    Flush();
    clip_ = clip;
    // Rounds outward so partly covered pixels stay: x 10.4 with width 5.2 becomes 10 to 16, so w
    // is 6.
    const int x = static_cast<int>(std::floor(clip.x)), top = static_cast<int>(std::floor(clip.y));
    const int w = static_cast<int>(std::ceil(clip.x + clip.width)) - x;
    const int h = static_cast<int>(std::ceil(clip.y + clip.height)) - top;
    // The scissor is measured from the bottom of the screen: with height 600, a clip at top 100
    // and 50 high starts at 450.
    gpu_.ApplyScissor(x, static_cast<int>(screen_.y) - (top + h), std::max(0, w), std::max(0, h));
}

// Sends the batch as one draw under the current scissor and empties it. An empty batch costs
// nothing, so callers flush without checking.
void UiDrawer::Flush() {
    if (batch_.empty()) return;
    gpu_.UpdateBuffer(vertices_, Gpu::BufferType::Vertex, batch_.data(), batch_.size() * sizeof(float));
    Gpu::Bindings bindings;
    bindings.vertexBuffers = {vertices_};
    bindings.images = {atlas_ ? atlas_->image() : white_};
    gpu_.ApplyBindings(bindings);
    gpu_.Draw(0, static_cast<int>(batch_.size() / kVertexFloats));
    batch_.clear();
}

}  // namespace lumi::render
