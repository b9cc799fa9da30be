// Font lookup through fontconfig, glyph rasterising through SDL2_ttf, and the shelf-packed atlas pages.
#include "platform/sdl/FontLibrary.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>
#ifndef MP_WEB
#include <fontconfig/fontconfig.h>
#endif

#include <algorithm>
#include <cstdio>

namespace mp {
namespace {
constexpr int kPageSize = 1024;
// At one byte per texel a page takes 1 MiB, with two bytes 2 MiB, so this also caps the atlas at 8
// or 16 MiB.
constexpr int kMaxPages = 8;
// Blank texels kept between neighbouring glyphs: pages are sampled with linear filtering, which
// would otherwise bleed one glyph's edge into the next.
constexpr int kPadding = 1;

// Coverage reads as premultiplied white, so the quad shader needs no text mode: one red channel
// swizzled to all four, or, in a browser (WebGL has no swizzle), luminance and alpha both holding it.
#ifdef MP_WEB
constexpr GLint kCoverageInternal = GL_LUMINANCE_ALPHA;
constexpr GLenum kCoverageFormat = GL_LUMINANCE_ALPHA;
constexpr size_t kCoverageBytes = 2;
#else
constexpr GLint kCoverageInternal = GL_R8;
constexpr GLenum kCoverageFormat = GL_RED;
constexpr size_t kCoverageBytes = 1;
#endif

#ifdef MP_WEB
// The page carries its faces in its own file system (no system fonts to search in a browser).
constexpr const char* kWebRegular = "/fonts/DejaVuSans.ttf";
constexpr const char* kWebBold = "/fonts/DejaVuSans-Bold.ttf";
#else
// The best installed match for a fontconfig pattern that has `mustHave`; empty when none has it.
FontFile Find(FcConfig* config, const char* pattern, char32_t mustHave) {
    FontFile out;
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!p) return out;
    // FcFontMatch expects a pattern that has been through both substitutions, the configuration's
    // rules first and then the defaults for whatever is still unset.
    FcConfigSubstitute(config, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, p, &result);
    FcPatternDestroy(p);
    if (!match) return out;
    FcChar8* file = nullptr;
    FcCharSet* chars = nullptr;
    int index = 0;
    // fontconfig answers with the nearest font even when nothing really fits the pattern, so the
    // match counts only if its character set holds `mustHave`. Otherwise `out` stays empty and the
    // caller falls back.
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch &&
        FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch && FcCharSetHasChar(chars, mustHave)) {
        // Copied here because the string belongs to `match`, which is destroyed below.
        out.file = reinterpret_cast<const char*>(file);
        // The index picks one face out of a collection file that holds several; Font() passes it
        // on to TTF_OpenFontIndex.
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
    }
    FcPatternDestroy(match);
    return out;
}
#endif
} // namespace

// Turns UTF-8 into code points, reading the length from the lead byte and six bits from each
// continuation byte. E4 B8 AD gives 4, then 0x138, then U+4E2D. A byte that starts no complete
// sequence becomes one U+FFFD and decoding resumes at the very next byte, so damage stays local: a
// text cut off after E4 B8 ends in two U+FFFD.
std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = s[i];
        size_t extra = 0;
        char32_t cp = c;
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F;
        else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F;
        else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07;
        else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The whole sequence must lie inside the text before its continuation bytes are read.
        bool ok = i + extra < n;
        for (size_t k = 1; ok && k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// Tests the code point against fixed Unicode blocks: radicals through the unified ideographs (kana
// included), Hangul syllables, compatibility ideographs, full-width and half-width forms, and the
// supplementary ideographs. PickSource does not use it; the choice of font rests on which face
// really has the glyph.
bool IsCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

FontLibrary::FontLibrary() = default;

// Fonts have to be closed before TTF_Quit, and deleting the pages needs the GL context still
// current. TTF_Quit runs only if TTF_Init succeeded, which includes an Open that failed later on.
FontLibrary::~FontLibrary() {
    for (auto& [key, font] : m_fonts) TTF_CloseFont(font);
    for (Page& p : m_pages) glDeleteTextures(1, &p.texture);
    if (m_ttfStarted) TTF_Quit();
}

// Touches neither SDL, GL nor a FontLibrary, so that RunDesktop can run it on another thread while
// the window starts. Failure is reported through `error` in the result, for Open to pass on.
SystemFaces FindSystemFaces() {
    SystemFaces out;
#ifdef MP_WEB
    out.regular.file = kWebRegular;
    out.bold.file = kWebBold;
#else
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) {
        out.error = "fontconfig found no configuration";
        return out;
    }
    out.regular = Find(config, "DejaVu Sans:style=Book", U'A');
    out.bold = Find(config, "DejaVu Sans:style=Bold", U'A');
    out.cjk = Find(config, ":lang=zh-cn", U'\u4E2D');
    FcConfigDestroy(config);
#endif
    // Regular and bold stand in for each other, so one of them is enough; both are empty after
    // these two lines only if neither was found, and that is the error. A missing CJK face is not
    // one.
    if (out.regular.file.empty()) out.regular = out.bold;
    if (out.bold.file.empty()) out.bold = out.regular;
    if (out.regular.file.empty() && out.error.empty()) out.error = "fontconfig found no font for Latin text (install fonts-dejavu-core)";
    return out;
}

bool FontLibrary::Open(std::string& error, const SystemFaces* found) {
    if (TTF_Init() != 0) {
        error = std::string("SDL2_ttf: ") + TTF_GetError();
        return false;
    }
    m_ttfStarted = true;
    // A lookup made earlier is used as it is; without one the search happens here, on the calling
    // thread.
    const SystemFaces faces = found ? *found : FindSystemFaces();
    if (!faces.error.empty()) {
        error = faces.error;
        return false;
    }
    m_regular = faces.regular;
    m_bold = faces.bold;
    m_cjk = faces.cjk;
    Log::Debug("fonts: " + m_regular.file + ", " + m_bold.file + (m_cjk.file.empty() ? "" : ", " + m_cjk.file));
    if (m_cjk.file.empty()) Log::Info("fonts: no CJK font installed; Chinese text shows in the Latin font");
    return true;
}

// A face's number is kFirstAdded plus its position in m_added, so entries must not be removed or
// reordered while numbers are in use. Adding the same file again gives the same answer as the
// first time, including kBold for one that did not open.
int FontLibrary::AddFace(const std::string& file) {
    for (size_t i = 0; i < m_added.size(); ++i)
        if (m_added[i].file == file) return m_added[i].index < 0 ? kBold : kFirstAdded + static_cast<int>(i);
    m_added.push_back({file, 0});
    const int face = kFirstAdded + static_cast<int>(m_added.size()) - 1;
    // Opening it once at a trial size shows whether the file is usable. The entry has to be in the
    // list with a non-negative index by then, since FileOf looks it up there.
    if (!Font(face, 32, 0)) {
        m_added.back().index = -1;  // remembered as unusable
        return kBold;
    }
    Log::Debug("fonts: " + file);
    return face;
}

// Null means no such face: a number out of range, or an added file marked unusable. For the CJK
// sources the result is not null but may have an empty file name, which Font() checks for.
const FontFile* FontLibrary::FileOf(int source) const {
    switch (source) {
        case kRegular: return &m_regular;
        case kBold: return &m_bold;
        case kCjk:
        case kCjkBold: return &m_cjk;
        default: break;
    }
    const int i = source - kFirstAdded;
    return i >= 0 && i < static_cast<int>(m_added.size()) && m_added[i].index >= 0 ? &m_added[i] : nullptr;
}

// Opens a font on first use and keeps it under source, size and outline, because style and outline
// are set on the font object itself and would otherwise leak into other uses. A failure is stored
// as null too, so a bad file is tried and warned about once per key.
TTF_Font* FontLibrary::Font(int source, int pixels, int outline) {
    const auto key = std::make_tuple(source, pixels, outline);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
    const FontFile* file = FileOf(source);
    TTF_Font* font = file && !file->file.empty() ? TTF_OpenFontIndex(file->file.c_str(), pixels, file->index) : nullptr;
    if (font) {
        // The CJK face has no bold cut of its own.
        if (source == kCjkBold) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
        if (outline > 0) TTF_SetFontOutline(font, outline);
        TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    } else if (file && !file->file.empty()) {
        Log::Warning("font " + file->file + " does not open: " + TTF_GetError());
    }
    m_fonts[key] = font;
    return font;
}

int FontLibrary::SourceFor(int face, char32_t cp) {
    // CJK sources are results of the choice, not faces to ask for; they and unknown faces are
    // treated as bold.
    if (!FileOf(face) || face == kCjk || face == kCjkBold) face = kBold;
    const auto key = std::make_pair(face, cp);
    if (auto it = m_sourceOf.find(key); it != m_sourceOf.end()) return it->second;
    return m_sourceOf[key] = PickSource(face, cp);
}

// Tries the face itself, then bold for an added face, then the CJK font. An added face without
// U+4E2D goes to kBold and, if that lacks it too, ends at kCjkBold. When nothing has the
// character, the regular or bold face is returned anyway and draws its own substitute.
int FontLibrary::PickSource(int face, char32_t cp) {
    TTF_Font* own = Font(face, 32, 0);
    if (own && TTF_GlyphIsProvided32(own, cp)) return face;
    // An added face without the character: the bold system face, which matches its weight best.
    if (face >= kFirstAdded) return PickSource(kBold, cp);
    // ASCII is not looked for in the CJK font.
    if (!own || cp < 0x80) return face;
    if (HasCjk()) {
        TTF_Font* cjk = Font(kCjk, 32, 0);
        if (cjk && TTF_GlyphIsProvided32(cjk, cp)) return face == kBold ? kCjkBold : kCjk;
    }
    // Logged for the first such character only, not for each one.
    if (!m_reportedMissingCjk) {
        m_reportedMissingCjk = true;
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
        Log::Info(std::string("fonts: no installed font has ") + code + "; such characters show in the Latin font");
    }
    return face;
}

LineMetrics FontLibrary::Metrics(int face, int pixels) {
    LineMetrics m;
    if (!FileOf(face) || face == kCjk || face == kCjkBold) face = kBold;
    if (TTF_Font* font = Font(face, pixels, 0)) {
        m.ascent = static_cast<float>(TTF_FontAscent(font));
        m.descent = static_cast<float>(TTF_FontDescent(font));
        m.lineSkip = static_cast<float>(TTF_FontLineSkip(font));
    }
    return m;
}

float FontLibrary::Kerning(int face, int pixels, char32_t left, char32_t right) {
    const int source = SourceFor(face, right);
    // A kerning table covers glyphs of one font, so a pair drawn from two sources, such as a Latin
    // letter beside a CJK one, gets none.
    if (source != SourceFor(face, left)) return 0;
    TTF_Font* font = Font(source, pixels, 0);
    return font ? static_cast<float>(TTF_GetFontKerningSizeGlyphs32(font, left, right)) : 0.0f;
}

// Finds room by first fit over the pages, filling each in shelves from left to right. On an empty
// page a 10 by 12 glyph lands at (1, 1) and the next at x = 12, leaving column 11 blank. A glyph
// too big for a page is refused without setting m_full, since emptying the atlas would not help
// it.
bool FontLibrary::Place(int width, int height, int& page, int& x, int& y) {
    if (width + kPadding > kPageSize || height + kPadding > kPageSize) return false;
    for (size_t i = 0;; ++i) {
        // Past the last page a new one is added and used in this same pass. The size check above
        // guarantees that the glyph fits it, which ends the loop.
        if (i == m_pages.size()) {
            if (m_pages.size() >= kMaxPages) {
                m_full = true;
                return false;
            }
            Page p;
            glGenTextures(1, &p.texture);
            glBindTexture(GL_TEXTURE_2D, p.texture);
            // The page starts zeroed because the padding texels are never written and have to read
            // as no coverage.
            std::vector<uint8_t> zero(static_cast<size_t>(kPageSize) * kPageSize * kCoverageBytes, 0);
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, kCoverageInternal, kPageSize, kPageSize, 0, kCoverageFormat, GL_UNSIGNED_BYTE, zero.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            if (kCoverageBytes == 1)
                for (GLenum s : {GL_TEXTURE_SWIZZLE_R, GL_TEXTURE_SWIZZLE_G, GL_TEXTURE_SWIZZLE_B, GL_TEXTURE_SWIZZLE_A})
                    glTexParameteri(GL_TEXTURE_2D, s, GL_RED);
            m_pages.push_back(p);
        }
        Page& p = m_pages[i];
        // The row is used up: the next shelf starts above the tallest glyph of this one, and what
        // is left at the row's end is not used again.
        if (p.shelfX + width + kPadding > kPageSize) {
            p.shelfY += p.shelfHeight;
            p.shelfX = 0;
            p.shelfHeight = 0;
        }
        if (p.shelfY + height + kPadding > kPageSize) continue;
        page = static_cast<int>(i);
        x = p.shelfX + kPadding;
        y = p.shelfY + kPadding;
        p.shelfX += width + kPadding;
        p.shelfHeight = std::max(p.shelfHeight, height + kPadding);
        return true;
    }
}

// Rasterises a glyph on first request and caches it, even without a picture: a space keeps just
// its advance, and one that found no room stays blank until TrimIfFull clears the cache. That call
// also ends the life of the returned reference.
const Glyph& FontLibrary::GetGlyph(int face, int pixels, int outline, char32_t cp) {
    const auto key = std::make_tuple(face, pixels, outline, cp);
    if (auto it = m_glyphs.find(key); it != m_glyphs.end()) return it->second;
    const int source = SourceFor(face, cp);
    Glyph g;
    TTF_Font* font = Font(source, pixels, outline);
    // Metrics come from the font without outline, so outlined text advances exactly like plain
    // text and both layers line up.
    TTF_Font* plain = Font(source, pixels, 0);
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (font && plain && TTF_GlyphMetrics32(plain, cp, &minx, &maxx, &miny, &maxy, &advance) == 0) {
        g.advance = static_cast<float>(advance);
        SDL_Surface* rendered = TTF_RenderGlyph32_Blended(font, cp, SDL_Color{255, 255, 255, 255});
        SDL_Surface* s = rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
        if (rendered) SDL_FreeSurface(rendered);
        if (s) {
            SDL_LockSurface(s);
            // Trim to the inked pixels so the atlas holds no empty margins.
            int x0 = s->w, x1 = -1, y0 = s->h, y1 = -1;
            // The glyph is rendered in white, so its alpha alone is the coverage; in ARGB8888 that
            // is the top byte of each 32-bit pixel.
            auto alpha = [&](int x, int y) { return static_cast<uint8_t>(static_cast<const uint32_t*>(s->pixels)[y * (s->pitch / 4) + x] >> 24); };
            for (int y = 0; y < s->h; ++y)
                for (int x = 0; x < s->w; ++x)
                    if (alpha(x, y)) {
                        x0 = std::min(x0, x), x1 = std::max(x1, x);
                        y0 = std::min(y0, y), y1 = std::max(y1, y);
                    }
            int page = 0, px = 0, py = 0;
            if (x1 >= x0 && Place(x1 - x0 + 1, y1 - y0 + 1, page, px, py)) {
                const int w = x1 - x0 + 1, h = y1 - y0 + 1;
                // Rows go in bottom first, like every texture of the renderer.
                std::vector<uint8_t> coverage(static_cast<size_t>(w) * h * kCoverageBytes);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        for (size_t b = 0; b < kCoverageBytes; ++b)
                            coverage[(static_cast<size_t>(h - 1 - y) * w + x) * kCoverageBytes + b] = alpha(x0 + x, y0 + y);
                glBindTexture(GL_TEXTURE_2D, m_pages[page].texture);
                // Rows are w * kCoverageBytes long with no fill. Under GL's default alignment of
                // 4, a 10-byte row would be read as 12 and the glyph would come out skewed.
                glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
                glTexSubImage2D(GL_TEXTURE_2D, 0, px, py, w, h, kCoverageFormat, GL_UNSIGNED_BYTE, coverage.data());
                // The surface's top row sits at the face's ascent (plus the outline) above the baseline, its
                // left column at min(0, minx) (less the outline) from the pen.
                const int ascent = TTF_FontAscent(plain);
                const int left = std::min(0, minx) - outline;
                g.texture = m_pages[page].texture;
                g.width = w;
                g.height = h;
                g.x = left + x0;
                // The bottom edge of the ink relative to the baseline, upwards positive. With
                // ascent 24 and no outline, a last inked row of 23 gives 0, resting on the
                // baseline, and one of 28 gives -5, a descender.
                g.y = ascent + outline - (y1 + 1);
                g.u0 = static_cast<float>(px) / kPageSize;
                // Since the rows were uploaded bottom first, v0 is the glyph's lower edge and v1
                // its upper one.
                g.v0 = static_cast<float>(py) / kPageSize;
                g.u1 = static_cast<float>(px + w) / kPageSize;
                g.v1 = static_cast<float>(py + h) / kPageSize;
            }
            SDL_UnlockSurface(s);
            SDL_FreeSurface(s);
        }
    }
    return m_glyphs.emplace(key, g).first->second;
}

// Place only raises m_full, because deleting pages there would pull textures from glyphs already
// handed out. Call this where no pending quad still uses a glyph's texture. Glyphs and pages have
// to go together; the open fonts and the chosen sources do not depend on the atlas and stay.
void FontLibrary::TrimIfFull() {
    if (!m_full) return;
    m_full = false;
    m_glyphs.clear();
    for (Page& p : m_pages) glDeleteTextures(1, &p.texture);
    m_pages.clear();
}

} // namespace mp
