/*
 * Breaks UTF-8 text into lines of glyphs, then places those lines in a box. Make first decodes
 * each code point, fetches its glyph and keeps a running width per line, moving a word down when
 * it would pass the box. Alignment waits for a second pass, since it needs the total height and
 * each line's final width. The result holds pen positions and the caret's place, ready for
 * drawing.
 */
#include "render/TextLayout.h"

#include "engine/ui/Utf8.h"

#include <algorithm>
#include <cmath>

namespace lumi::render {

char32_t TextLayout::NextCodepoint(std::string_view text, std::size_t& at) {
    const std::size_t length = engine::Utf8::SequenceLength(text, at);
    if (length == 0) return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    char32_t cp = 0xFFFD;
    const unsigned char lead = byte(0);
    if (length == 1) {
        cp = lead < 0x80 ? lead : 0xFFFD;
    } else {
        // The lead byte's mask shrinks with the length. For C3 A9, 0xC3 & 0x1F gives 3, then (3 <<
        // 6) | 0x29 gives U+00E9.
        cp = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (byte(i) & 0x3F);
    }
    at += length;
    return cp;
}

TextLayout TextLayout::Make(GlyphAtlas& atlas, std::string_view text, const Options& options) {
    struct Item {
        char32_t cp;
        GlyphAtlas::Glyph glyph;
    };
    const int px = std::max(1, options.pixelSize);
    std::vector<std::vector<Item>> lines(1);
    std::vector<float> widths(1, 0.0f);
    const bool wrapping = options.wrap && options.boxWidth > 0.0f;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t cp = NextCodepoint(text, at);
        if (cp == '\n') {
            lines.emplace_back();
            widths.push_back(0.0f);
            continue;
        }
        if (cp == '\r') continue;
        const GlyphAtlas::Glyph& glyph = atlas.Get(px, cp == '\t' ? U' ' : cp);
        auto& line = lines.back();
        // A space never starts a new line, so it may overhang the box; the first glyph of a line
        // stays however wide it is.
        if (wrapping && cp != ' ' && !line.empty() && widths.back() + glyph.advance > options.boxWidth) {
            // Back to the last space of the line, if any: the word moves down whole.
            auto space = std::find_if(line.rbegin(), line.rend(), [](const Item& i) { return i.cp == ' '; });
            std::vector<Item> carried;
            // When "ab cd" overflows, base() points at c: "cd" is carried, the space is dropped
            // and "ab" remains. Without a space nothing is carried and the new glyph starts the
            // next line.
            if (space != line.rend()) {
                const auto cut = space.base();  // just after the space
                carried.assign(cut, line.end());
                line.erase(cut - 1, line.end());
            }
            float carriedWidth = 0.0f;
            for (const Item& i : carried) carriedWidth += i.glyph.advance;
            float kept = 0.0f;
            for (const Item& i : line) kept += i.glyph.advance;
            widths.back() = kept;
            lines.push_back(std::move(carried));
            widths.push_back(carriedWidth);
        }
        // Through lines.back() and not `line`, which the push_back above may leave dangling.
        lines.back().push_back({cp, glyph});
        widths.back() += glyph.advance;
    }

    TextLayout layout;
    // Line height, ascender and top are each rounded so that baselines fall on whole pixels.
    layout.lineHeight = std::round(atlas.LineHeight(px) * std::max(0.1f, options.lineSpacing));
    const float ascender = std::round(atlas.Ascender(px));
    layout.lineCount = static_cast<int>(lines.size());
    layout.height = layout.lineHeight * static_cast<float>(lines.size());
    const auto share = [](Align a) { return a == Align::Start ? 0.0f : a == Align::Center ? 0.5f : 1.0f; };
    const float top = std::round((options.boxHeight - layout.height) * share(options.vertical));
    for (std::size_t l = 0; l < lines.size(); ++l) {
        // Trailing blanks take no room when the line is placed.
        float visible = widths[l];
        for (auto it = lines[l].rbegin(); it != lines[l].rend() && it->cp == ' '; ++it) visible -= it->glyph.advance;
        layout.width = std::max(layout.width, visible);
        // In a box of 100, a centred line of 60 starts at 20.
        float x = std::round((options.boxWidth - visible) * share(options.horizontal));
        if (options.horizontal == Align::Start || options.boxWidth <= 0.0f) x = 0.0f;
        const float baseline = top + layout.lineHeight * static_cast<float>(l) + ascender;
        for (const Item& item : lines[l]) {
            if (item.cp != ' ' && item.cp != '\t') layout.glyphs.push_back({item.glyph, {x, baseline}});
            x += item.glyph.advance;
        }
        // x has passed trailing blanks too, so the caret moves when a space is typed.
        if (l + 1 == lines.size()) layout.caret = {x, baseline - ascender};
    }
    return layout;
}

}  // namespace lumi::render
