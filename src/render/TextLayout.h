#pragma once

#include "render/GlyphAtlas.h"

#include <glm/vec2.hpp>

#include <string_view>
#include <vector>

namespace lumi::render {

// Places the glyphs of a UTF-8 string in a box: lines break at '\n' and, when wrapping, at the
// last space that fits (a word longer than the box breaks where it must). Pixels, y down, from
// the box's top-left corner.
class TextLayout {
public:
    enum class Align { Start, Center, End };

    struct Options {
        int pixelSize = 14;
        float boxWidth = 0.0f;
        float boxHeight = 0.0f;
        bool wrap = true;
        float lineSpacing = 1.0f;
        Align horizontal = Align::Start;
        Align vertical = Align::Start;
    };
    struct Placed {
        GlyphAtlas::Glyph glyph;
        glm::vec2 pen;  // on the baseline
    };

    std::vector<Placed> glyphs;
    int lineCount = 0;
    float width = 0.0f;     // of the widest line
    float height = 0.0f;    // of all lines
    glm::vec2 caret{0.0f};  // the top of the place after the last character
    float lineHeight = 0.0f;

    static TextLayout Make(GlyphAtlas& atlas, std::string_view text, const Options& options);
    // The next code point of `text` at `at` (moving `at` past it); a malformed byte is U+FFFD.
    static char32_t NextCodepoint(std::string_view text, std::size_t& at);
};

}  // namespace lumi::render
