#pragma once

#include "render/Gpu.h"

#include <glm/vec2.hpp>

#include <filesystem>
#include <memory>
#include <unordered_map>

namespace lumi::render {

// FreeType glyphs of one font, rasterised once per pixel size and kept in one greyscale
// texture. A corner of the texture is solid white, so flat rectangles share the text's
// texture and one batch draws a whole panel.
class GlyphAtlas {
public:
    struct Glyph {
        glm::vec2 uvMin{0.0f}, uvMax{0.0f};
        glm::vec2 size{0.0f};     // bitmap size in pixels
        glm::vec2 bearing{0.0f};  // from the pen on the baseline to the bitmap's top-left, y down
        float advance = 0.0f;
        bool missing = false;  // the font has no such character: drawn as a box
    };

    static constexpr int kSize = 1024;

    // Throws std::runtime_error when the font cannot be read.
    GlyphAtlas(Gpu& gpu, const std::filesystem::path& font);
    ~GlyphAtlas();
    GlyphAtlas(const GlyphAtlas&) = delete;
    GlyphAtlas& operator=(const GlyphAtlas&) = delete;

    const Glyph& Get(int pixelSize, char32_t codepoint);
    float LineHeight(int pixelSize);
    float Ascender(int pixelSize);

    Gpu::Image image() const { return image_; }
    glm::vec2 WhiteUv() const { return glm::vec2(1.0f / kSize); }

private:
    struct FreeType;
    void SetSize(int pixelSize);
    void Reset();

    Gpu& gpu_;
    std::unique_ptr<FreeType> ft_;
    Gpu::Image image_;
    std::unordered_map<std::uint64_t, Glyph> glyphs_;
    int currentSize_ = 0;
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
};

}  // namespace lumi::render
