// Image asset kinds: textures and sprites read from PNG files. Headless code needs only their pixel size;
// the renderer uploads the pixels from `file` and may add its own data to these types.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mp {

// Reads the width and height from a PNG file's header (signature and IHDR chunk) without decoding it.
// False for anything that is not a PNG with a sane size.
bool ReadPngSize(const std::filesystem::path& file, int& width, int& height);

// A picture as a whole, for materials ("Skins/..." textures).
struct Texture {
    static constexpr const char* kKind = "texture";
    static const std::vector<std::string>& Extensions();
    static std::shared_ptr<Texture> LoadFromFile(const std::filesystem::path& file, const std::string& path);
    std::string path;             // asset path, without extension
    std::filesystem::path file;   // the PNG on disk
    int width = 0;                // pixels
    int height = 0;
};

// A picture drawn by an interface image ("UI/Shop_Gold"): the whole file is the sprite.
struct Sprite {
    static constexpr const char* kKind = "sprite";
    static const std::vector<std::string>& Extensions();
    static std::shared_ptr<Sprite> LoadFromFile(const std::filesystem::path& file, const std::string& path);
    std::string path;
    std::filesystem::path file;
    int width = 0;
    int height = 0;
};

} // namespace mp
