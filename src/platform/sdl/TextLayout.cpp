// Text layout: decoding, line breaking, alignment and glyph placement in the text's own units.
#include "platform/sdl/TextLayout.h"

#include "platform/sdl/FontLibrary.h"

#include <algorithm>
#include <cmath>

namespace mp {
namespace {
struct Line {
    size_t begin, end;  // code point range, trailing spaces excluded
    float width;        // pixels
};

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == 0x3000; }
} // namespace

TextLayoutResult LayoutText(FontLibrary& fonts, const std::string& text, const TextStyle& style, const Rect& box) {
    TextLayoutResult result;
    if (text.empty() || style.size <= 0 || style.pixelsPerUnit <= 0) return result;
    const int pixels = std::clamp(static_cast<int>(std::lround(style.size * style.pixelsPerUnit)), 4, 512);
    const int outline = style.outlineWidth > 0 ? std::max(1, static_cast<int>(std::lround(style.outlineWidth * style.pixelsPerUnit))) : 0;
    const int heavy = style.weight > 0 ? std::max(1, static_cast<int>(std::lround(style.weight * style.pixelsPerUnit))) : 0;
    const float unit = style.size / static_cast<float>(pixels);  // units per rasterised pixel
    const std::u32string cps = DecodeUtf8(text);
    const int face = style.face >= 0 ? style.face : style.bold ? FontLibrary::kBold : FontLibrary::kRegular;
    const LineMetrics metrics = fonts.Metrics(face, pixels);

    // Kerning pairs count within a line only.
    auto advance = [&](size_t i, size_t lineStart) {
        float a = fonts.GetGlyph(face, pixels, 0, cps[i]).advance;
        if (i > lineStart) a += fonts.Kerning(face, pixels, cps[i - 1], cps[i]);
        return a;
    };

    // Line breaking, greedy: a line ends at a newline, or where the next character would pass the width,
    // after the last space or at a CJK character boundary (a single long word stays whole).
    const float maxWidth = style.wrap && box.width > 0 ? box.width / unit : 0;
    constexpr size_t kNone = std::u32string::npos;
    const size_t n = cps.size();
    std::vector<Line> lines;
    for (size_t lineStart = 0;;) {
        float width = 0;
        size_t breakAt = kNone, lineEnd = n, nextStart = kNone;
        for (size_t k = lineStart;; ++k) {
            if (k == n) break;
            const char32_t c = cps[k];
            if (c == U'\n') {
                lineEnd = k;
                nextStart = k + 1;
                break;
            }
            const float a = advance(k, lineStart);
            if (maxWidth > 0 && k > lineStart && !IsSpace(c) && width + a > maxWidth) {
                if (IsCjk(c) || IsCjk(cps[k - 1])) breakAt = k;
                if (breakAt != kNone) {
                    lineEnd = nextStart = breakAt;
                    break;
                }
            }
            width += a;
            if (IsSpace(c)) breakAt = k + 1;
        }
        size_t trimmed = lineEnd;
        while (trimmed > lineStart && IsSpace(cps[trimmed - 1])) --trimmed;
        float w = 0;
        for (size_t k = lineStart; k < trimmed; ++k) w += advance(k, lineStart);
        lines.push_back({lineStart, trimmed, w});
        if (nextStart == kNone) break;
        lineStart = nextStart;
    }

    const int column = static_cast<int>(style.alignment) % 3;  // left, centre, right
    const int row = static_cast<int>(style.alignment) / 3;     // upper, middle, lower
    const float lineSkip = metrics.lineSkip * unit;
    const float ascent = metrics.ascent * unit;
    const float blockHeight = (static_cast<float>(lines.size()) - 1) * lineSkip + (metrics.ascent - metrics.descent) * unit;
    const float top = row == 0 ? box.y + box.height : row == 1 ? box.y + box.height * 0.5f + blockHeight * 0.5f : box.y + blockHeight;

    std::vector<GlyphQuad> fills;
    float widest = 0;
    for (size_t l = 0; l < lines.size(); ++l) {
        const Line& line = lines[l];
        const float lineWidth = line.width * unit;
        widest = std::max(widest, lineWidth);
        float pen = column == 0 ? box.x : column == 1 ? box.x + (box.width - lineWidth) * 0.5f : box.x + box.width - lineWidth;
        const float baseline = top - ascent - static_cast<float>(l) * lineSkip;
        for (size_t k = line.begin; k < line.end; ++k) {
            if (k > line.begin) pen += fonts.Kerning(face, pixels, cps[k - 1], cps[k]) * unit;
            const Glyph& fill = fonts.GetGlyph(face, pixels, 0, cps[k]);
            auto quad = [&](const Glyph& g, bool isOutline) {
                return GlyphQuad{{pen + g.x * unit, baseline + g.y * unit, g.width * unit, g.height * unit}, {g.u0, g.v0}, {g.u1, g.v1},
                                 g.texture, isOutline};
            };
            // Strokes come as rings round the glyph: a heavier fill is the glyph and a ring of its own in the
            // fill colour, and the outline is the ring round both.
            if (outline > 0)
                if (const Glyph& o = fonts.GetGlyph(face, pixels, outline + heavy, cps[k]); o.texture) result.quads.push_back(quad(o, true));
            if (heavy > 0)
                if (const Glyph& h = fonts.GetGlyph(face, pixels, heavy, cps[k]); h.texture) fills.push_back(quad(h, false));
            if (fill.texture) fills.push_back(quad(fill, false));
            pen += fill.advance * unit;
        }
    }
    result.quads.insert(result.quads.end(), fills.begin(), fills.end());
    result.lines = static_cast<int>(lines.size());
    result.size = {widest, blockHeight};
    return result;
}

} // namespace mp
