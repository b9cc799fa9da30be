// Font assets: found by path, recognised by the signature of their file.
#include "engine/ui/Font.h"

#include <array>
#include <cstring>
#include <fstream>

namespace mp {

const std::vector<std::string>& Font::Extensions() {
    static const std::vector<std::string> ext{".ttf", ".otf"};
    return ext;
}

std::shared_ptr<Font> Font::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    std::array<char, 4> tag{};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(tag.data(), tag.size())) return nullptr;
    // TrueType outlines, OpenType with CFF outlines, or the older Apple tag.
    static const char* const kTags[] = {"\x00\x01\x00\x00", "OTTO", "true"};
    bool known = false;
    for (const char* t : kTags) known = known || std::memcmp(tag.data(), t, 4) == 0;
    if (!known) return nullptr;
    auto font = std::make_shared<Font>();
    font->path = path;
    font->file = file;
    return font;
}

} // namespace mp
