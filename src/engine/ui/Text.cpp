/*
 * Estimates label sizes from character counts: the text is split at newlines, each line is
 * measured in characters, and the count is turned into a width or a number of wrapped rows. The
 * height follows from the rows, so it depends on the rectangle's current width.
 */
#include "engine/ui/Text.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/Utf8.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace lumi::engine {

namespace {

// An empty text or a trailing newline still yields an empty line, so visit runs at least once.
template <typename F>
void ForEachLine(const std::string& text, F&& visit) {
    std::string_view rest(text);
    while (true) {
        const auto end = rest.find('\n');
        visit(rest.substr(0, end));
        if (end == std::string_view::npos) return;
        rest.remove_prefix(end + 1);
    }
}

}  // namespace

float Text::preferredWidth() const {
    std::size_t longest = 0;
    ForEachLine(text, [&](std::string_view line) { longest = std::max(longest, Utf8::CharacterCount(line)); });
    return static_cast<float>(longest) * kGlyphWidth * static_cast<float>(std::max(fontSize, 0));
}

int Text::LineCount() const {
    const float glyph = kGlyphWidth * static_cast<float>(std::max(fontSize, 1));
    const RectTransform* box = rectTransform();
    const float width = box ? box->rect().width : 0.0f;
    // A box narrower than one glyph still holds one glyph per line.
    const std::size_t perLine =
        wrap && width > 0.0f ? std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(width / glyph))) : 0;
    int lines = 0;
    ForEachLine(text, [&](std::string_view line) {
        const std::size_t count = Utf8::CharacterCount(line);
        // Rounds up: 25 characters at 10 per line take 3 rows. A perLine of 0 means no wrapping.
        lines += perLine == 0 || count == 0 ? 1 : static_cast<int>((count + perLine - 1) / perLine);
    });
    return lines;
}

float Text::preferredHeight() const {
    if (text.empty()) return 0.0f;
    return static_cast<float>(LineCount()) * kLineHeight * std::max(lineSpacing, 0.0f) *
           static_cast<float>(std::max(fontSize, 0));
}

}  // namespace lumi::engine
