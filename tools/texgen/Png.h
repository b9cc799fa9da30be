// Encodes 8-bit RGB and RGBA images as PNG files, compressed with a small deflate of our own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace mp::texgen {

// zlib stream (RFC 1950) holding one fixed-Huffman deflate block (RFC 1951) of the data.
std::vector<std::uint8_t> zlibCompress(const std::vector<std::uint8_t>& data);

// Whole PNG file for a width x height image of packed RGB bytes, rows top to bottom.
// Throws std::invalid_argument when the pixel count does not match the size.
std::vector<std::uint8_t> encodePngRgb(int width, int height, const std::vector<std::uint8_t>& rgb);

// The same for packed RGBA bytes with straight (not premultiplied) alpha.
std::vector<std::uint8_t> encodePngRgba(int width, int height, const std::vector<std::uint8_t>& rgba);

// Writes the file; throws std::runtime_error when it cannot be written.
void writePngRgb(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgb);
void writePngRgba(const std::filesystem::path& path, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace mp::texgen
