#pragma once

#include "engine/ui/Graphic.h"

#include <string>

namespace lumi::engine {

// A text label. The preferred sizes are estimates from a fixed average glyph width, enough to
// size chat bubbles and scroll content; the window front end lays out the real glyphs.
class Text : public Graphic {
public:
    static constexpr float kGlyphWidth = 0.5f;   // average advance, in font sizes
    static constexpr float kLineHeight = 1.15f;  // line pitch, in font sizes

    std::string text;
    int fontSize = 14;
    float lineSpacing = 1.0f;
    // Wraps at the rectangle's width; without it each line is as long as its text.
    bool wrap = true;
    // Where the lines sit in the rectangle.
    enum class Anchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
    Anchor alignment = Anchor::UpperLeft;

    // Width of the longest line without wrapping.
    float preferredWidth() const;
    // Height of the lines after wrapping at the current rectangle width.
    float preferredHeight() const;
    int LineCount() const;
};

}  // namespace lumi::engine
