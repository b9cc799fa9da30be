// A font asset: a TrueType or OpenType file the game ships ("Fonts/Display"), drawn by the renderer.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mp {

struct Font {
    static constexpr const char* kKind = "font";
    static const std::vector<std::string>& Extensions();
    // Null for a file that is not a TrueType or OpenType font (checked by its first four bytes).
    static std::shared_ptr<Font> LoadFromFile(const std::filesystem::path& file, const std::string& path);
    std::string path;            // asset path, without extension
    std::filesystem::path file;  // the font file on disk
};

} // namespace mp
