// PNG header reading and the texture and sprite asset kinds.
#include "engine/render/Texture.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>

namespace mp {
namespace {
// Textures and sprites load through one template, which takes the size from the PNG header and
// records where the file lies, leaving the pixels undecoded. ReadPngSize does the checking, and
// its failure becomes a null asset. PNG stores numbers high byte first, so the bytes 0, 0, 1, 0
// are put together as 256 whatever the machine's own byte order.
uint32_t BigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

template <class T>
std::shared_ptr<T> LoadImageAsset(const std::filesystem::path& file, const std::string& path) {
    int width = 0, height = 0;
    if (!ReadPngSize(file, width, height)) return nullptr;
    auto asset = std::make_shared<T>();
    asset->path = path;
    asset->file = file;
    asset->width = width;
    asset->height = height;
    return asset;
}
} // namespace

bool ReadPngSize(const std::filesystem::path& file, int& width, int& height) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature, then the first chunk, which must be IHDR: length 13, type, width, height.
    std::array<unsigned char, 24> header{};
    std::ifstream in(file, std::ios::binary);
    // A file shorter than the 24 header bytes fails here, so the checks below have real data for
    // each offset.
    if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return false;
    if (std::memcmp(header.data(), kSignature, 8) != 0) return false;
    // After the 8 signature bytes come the chunk length at 8, its type at 12, the width at 16 and
    // the height at 20.
    if (BigEndian32(&header[8]) != 13 || std::memcmp(&header[12], "IHDR", 4) != 0) return false;
    const uint32_t w = BigEndian32(&header[16]);
    const uint32_t h = BigEndian32(&header[20]);
    // The format allows up to 2^31 - 1; zero is invalid.
    if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
    // The outputs are written after the last check, so a failed call leaves the caller's values as
    // they were.
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

const std::vector<std::string>& Texture::Extensions() {
    static const std::vector<std::string> ext{".png"};
    return ext;
}

std::shared_ptr<Texture> Texture::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    return LoadImageAsset<Texture>(file, path);
}

const std::vector<std::string>& Sprite::Extensions() {
    static const std::vector<std::string> ext{".png"};
    return ext;
}

std::shared_ptr<Sprite> Sprite::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    return LoadImageAsset<Sprite>(file, path);
}

} // namespace mp
