// GL textures made from the PNG files of texture and sprite assets (through SDL2_image), one per file,
// kept for the life of the renderer. Pixels are stored with premultiplied alpha, bottom row first, so
// texture coordinates have v up and blending has no dark fringes.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <utility>

namespace mp {

struct Texture;
struct Sprite;

struct GlTexture {
    unsigned id = 0;
    int width = 0;
    int height = 0;
};

class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Material textures repeat (scrolling floors move their offset); sprites clamp at the edges.
    // A file that does not load gives the white texture, and is logged once.
    const GlTexture& Get(const Texture& texture);
    const GlTexture& Get(const Sprite& sprite);
    // 1x1 white: untextured materials and plain interface rectangles.
    const GlTexture& White();
    // A round spot fading to its rim, for particles.
    const GlTexture& SoftDisc();
    // How many files were decoded (a second ask for the same file is a lookup).
    int FilesLoaded() const { return m_loads; }

private:
    const GlTexture& Load(const std::filesystem::path& file, bool repeat);

    std::map<std::pair<std::string, bool>, GlTexture> m_textures;
    GlTexture m_white, m_disc;
    int m_loads = 0;
};

} // namespace mp
