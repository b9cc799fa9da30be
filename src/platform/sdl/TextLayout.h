// Lays a string out in a rectangle: lines at newlines and, where the rectangle is too narrow, between
// words (or between any two CJK characters), aligned as the text asks; outlines under the fills.
#pragma once
#include "engine/ui/Rect.h"
#include "engine/ui/Text.h"

#include <string>
#include <vector>

namespace mp {

class FontLibrary;

struct TextStyle {
    float size = 40;            // the text's size in its own units (a line is about this tall)
    float pixelsPerUnit = 1;    // screen pixels per unit, so glyphs are rasterised at the size they show
    bool bold = false;
    int face = -1;              // a FontLibrary face; -1: the system face, bold or regular as `bold` says
    float weight = 0;           // extra stroke around the fill, in units: a heavier cut of a face that has none
    float outlineWidth = 0;     // in the same units; 0 for none
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool wrap = true;           // break lines wider than the rectangle
};

struct GlyphQuad {
    Rect local;       // in the text's units
    Vec2 uv0, uv1;    // lower-left and upper-right in the atlas
    unsigned texture = 0;
    bool outline = false;
};

struct TextLayoutResult {
    std::vector<GlyphQuad> quads;  // outline quads first, then fills
    int lines = 0;
    Vec2 size{0, 0};               // extent of the laid-out lines, in units
};

TextLayoutResult LayoutText(FontLibrary& fonts, const std::string& text, const TextStyle& style, const Rect& box);

} // namespace mp
