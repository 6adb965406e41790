/*
 * Rasterises glyphs on demand and packs them into one texture in rows, called shelves, filled from
 * left to right. Get looks in the map first; on a miss it sets the face's size, renders, uploads
 * the bitmap and caches the metrics. When the texture has no room left, Reset empties both map and
 * texture, so a reference or texture coordinate from an earlier Get is no longer valid.
 */
#include "render/GlyphAtlas.h"

#include "engine/Log.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace lumi::render {

// The face is released before the library that made it. The null checks cover a constructor that
// threw halfway.
struct GlyphAtlas::FreeType {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeType() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

namespace {
// WhiteUv lies at texel coordinate (1, 1), so a filtered read there blends only texels 0 and 1,
// all within this corner.
constexpr int kWhite = 4;  // the solid corner, kWhite x kWhite texels
constexpr int kMaxPixelSize = 256;
}  // namespace

GlyphAtlas::GlyphAtlas(Gpu& gpu, const std::filesystem::path& font) : gpu_(gpu), ft_(std::make_unique<FreeType>()) {
    if (FT_Init_FreeType(&ft_->library)) throw std::runtime_error("FreeType does not start");
    if (font.empty() || FT_New_Face(ft_->library, font.c_str(), 0, &ft_->face))
        throw std::runtime_error("cannot read the font " +
                                 (font.empty() ? std::string("(none found)") : font.string()));
    image_ = gpu_.MakeImage({kSize, kSize, Gpu::PixelFormat::R8, nullptr, true});
    Reset();
}

GlyphAtlas::~GlyphAtlas() { gpu_.Destroy(image_); }

void GlyphAtlas::Reset() {
    std::vector<std::uint8_t> blank(static_cast<std::size_t>(kSize) * kSize, 0);
    for (int y = 0; y < kWhite; ++y)
        for (int x = 0; x < kWhite; ++x) blank[static_cast<std::size_t>(y) * kSize + x] = 255;
    gpu_.UpdateImage(image_, 0, 0, kSize, kSize, Gpu::PixelFormat::R8, blank.data());
    glyphs_.clear();
    shelfX_ = kWhite + 1;
    shelfY_ = 0;
    shelfHeight_ = kWhite;
}

void GlyphAtlas::SetSize(int pixelSize) {
    // The callers clamp to at least 1, so the initial 0 does not match and the first call sets the
    // face.
    if (pixelSize == currentSize_) return;
    FT_Set_Pixel_Sizes(ft_->face, 0, static_cast<FT_UInt>(pixelSize));
    currentSize_ = pixelSize;
}

float GlyphAtlas::LineHeight(int pixelSize) {
    SetSize(std::clamp(pixelSize, 1, kMaxPixelSize));
    // FreeType gives 26.6 fixed point: 1216 / 64 = 19 pixels.
    return static_cast<float>(ft_->face->size->metrics.height) / 64.0f;
}

float GlyphAtlas::Ascender(int pixelSize) {
    SetSize(std::clamp(pixelSize, 1, kMaxPixelSize));
    return static_cast<float>(ft_->face->size->metrics.ascender) / 64.0f;
}

const GlyphAtlas::Glyph& GlyphAtlas::Get(int pixelSize, char32_t codepoint) {
    pixelSize = std::clamp(pixelSize, 1, kMaxPixelSize);
    // Size in the upper half, character in the lower; clamping first lets sizes 300 and 256 share
    // one entry.
    const std::uint64_t key = (static_cast<std::uint64_t>(pixelSize) << 32) | codepoint;
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    SetSize(pixelSize);
    Glyph glyph;
    const FT_UInt index = FT_Get_Char_Index(ft_->face, codepoint);
    if (index == 0 || FT_Load_Glyph(ft_->face, index, FT_LOAD_RENDER)) {
        glyph.missing = true;
        // For size 20 the box has advance 12 and size 10 by 14, with its bottom on the baseline.
        glyph.advance = std::round(pixelSize * 0.6f);
        glyph.size = {std::round(pixelSize * 0.5f), std::round(pixelSize * 0.7f)};
        glyph.bearing = {std::round(pixelSize * 0.05f), -glyph.size.y};
        return glyphs_.emplace(key, glyph).first->second;
    }
    const FT_GlyphSlot slot = ft_->face->glyph;
    const int w = static_cast<int>(slot->bitmap.width), h = static_cast<int>(slot->bitmap.rows);
    glyph.advance = static_cast<float>(slot->advance.x) / 64.0f;
    glyph.size = {static_cast<float>(w), static_cast<float>(h)};
    glyph.bearing = {static_cast<float>(slot->bitmap_left), -static_cast<float>(slot->bitmap_top)};
    if (w > 0 && h > 0) {
        // One empty texel keeps filtered reads off the neighbour: at x 1000 a width of 23 still
        // fits (1024), while 24 opens a new shelf.
        if (shelfX_ + w + 1 > kSize) {
            shelfX_ = 0;
            shelfY_ += shelfHeight_ + 1;
            shelfHeight_ = 0;
        }
        if (shelfY_ + h + 1 > kSize) {
            // Full: start over with the glyphs the next frames ask for.
            engine::Log::Message("The glyph atlas is full; baking it anew");
            Reset();
            return Get(pixelSize, codepoint);
        }
        std::vector<std::uint8_t> rows(static_cast<std::size_t>(w) * h);
        // The bitmap's rows lie `pitch` bytes apart, which may differ from the width; the upload
        // takes them packed.
        for (int y = 0; y < h; ++y)
            std::copy_n(slot->bitmap.buffer + static_cast<std::ptrdiff_t>(y) * slot->bitmap.pitch, w,
                        rows.begin() + static_cast<std::ptrdiff_t>(y) * w);
        gpu_.UpdateImage(image_, shelfX_, shelfY_, w, h, Gpu::PixelFormat::R8, rows.data());
        glyph.uvMin = glm::vec2(shelfX_, shelfY_) / static_cast<float>(kSize);
        glyph.uvMax = glm::vec2(shelfX_ + w, shelfY_ + h) / static_cast<float>(kSize);
        shelfX_ += w + 1;
        shelfHeight_ = std::max(shelfHeight_, h);
    }
    return glyphs_.emplace(key, glyph).first->second;
}

}  // namespace lumi::render
