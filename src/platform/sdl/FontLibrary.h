// Fonts for every text the game shows: system faces found through fontconfig (DejaVu Sans, regular and
// bold; a CJK face for Chinese where one is installed) and faces the game ships as assets, rasterised by
// SDL2_ttf into glyph atlas pages.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace mp {

// A glyph in an atlas page. Offsets are pixels from the pen position on the baseline to the bitmap's
// lower-left corner, y up.
struct Glyph {
    unsigned texture = 0;  // atlas page; 0 for glyphs with nothing to draw (spaces)
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int x = 0, y = 0, width = 0, height = 0;
    float advance = 0;
};

struct LineMetrics {
    float ascent = 0;    // pixels above the baseline
    float descent = 0;   // pixels below it (negative)
    float lineSkip = 0;  // baseline to baseline
};

struct FontFile {
    std::string file;
    int index = 0;
};

// The installed faces the game draws with. Finding them touches neither SDL nor GL, so it may run on any
// thread (the desktop start does it while the window opens).
struct SystemFaces {
    FontFile regular, bold, cjk;
    std::string error;  // set when not even a Latin face is there
};
SystemFaces FindSystemFaces();

class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // Faces by number: the system's regular and bold, or one added from a file. (A bool reads as the first two.)
    static constexpr int kRegular = 0;
    static constexpr int kBold = 1;

    // Takes the faces found (searches for them without); false with `error` when not even a Latin face is there.
    bool Open(std::string& error, const SystemFaces* found = nullptr);
    // A face from a font file (a game's own asset), its number from then on; the same file gives the same
    // number. A file that does not open gives the bold face, said once in the log.
    int AddFace(const std::string& file);
    bool HasCjk() const { return !m_cjk.file.empty(); }
    const FontFile& LatinFace(bool bold) const { return bold ? m_bold : m_regular; }
    const FontFile& CjkFace() const { return m_cjk; }

    // Metrics of a face at a pixel size.
    LineMetrics Metrics(int face, int pixels);
    // The glyph of a code point at a pixel size, with an outline of `outline` pixels (0: the fill).
    // Code points an added face lacks come from the bold face; those the Latin faces lack from the CJK
    // face; with none, the Latin face's box shows and the gap is logged once.
    const Glyph& GetGlyph(int face, int pixels, int outline, char32_t codePoint);
    float Kerning(int face, int pixels, char32_t left, char32_t right);

    int Pages() const { return static_cast<int>(m_pages.size()); }
    // Forgets every glyph when the pages are full; call between frames.
    void TrimIfFull();

private:
    // Where glyphs come from: the public faces, plus the CJK face (plain or drawn bold).
    static constexpr int kCjk = 2;
    static constexpr int kCjkBold = 3;
    static constexpr int kFirstAdded = 16;
    const FontFile* FileOf(int source) const;
    TTF_Font* Font(int source, int pixels, int outline);
    int SourceFor(int face, char32_t codePoint);
    int PickSource(int face, char32_t codePoint);
    bool Place(int width, int height, int& page, int& x, int& y);

    FontFile m_regular, m_bold, m_cjk;
    std::vector<FontFile> m_added;  // face kFirstAdded + i
    bool m_ttfStarted = false;
    std::map<std::tuple<int, int, int>, TTF_Font*> m_fonts;
    std::map<std::tuple<int, int, int, char32_t>, Glyph> m_glyphs;  // face, pixels, outline, code point
    std::map<std::pair<int, char32_t>, int> m_sourceOf;
    struct Page {
        unsigned texture = 0;
        int shelfX = 0, shelfY = 0, shelfHeight = 0;
    };
    std::vector<Page> m_pages;
    bool m_full = false;
    bool m_reportedMissingCjk = false;
};

// Decodes UTF-8; malformed bytes become U+FFFD.
std::u32string DecodeUtf8(const std::string& text);
// Ideographs and kana, where a line may break between any two characters.
bool IsCjk(char32_t codePoint);

} // namespace mp
