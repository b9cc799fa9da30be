// A small PNG reader for the art tests: header fields, chunk checks, inflate and row unfiltering.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mp::arttest {

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 0;
  int colorType = 0;  // 2 RGB, 6 RGBA
  int interlace = 0;
};

struct PngImage {
  PngHeader header;
  std::vector<std::uint8_t> rgba;  // always 4 bytes per pixel, rows top to bottom
  std::uint8_t alpha(std::uint32_t x, std::uint32_t y) const { return rgba[(y * header.width + x) * 4 + 3]; }
  const std::uint8_t* pixel(std::uint32_t x, std::uint32_t y) const { return &rgba[(y * header.width + x) * 4]; }
};

// Reads only the signature and the IHDR chunk; false with a reason when they are malformed.
bool readPngHeader(const std::vector<std::uint8_t>& bytes, PngHeader& header, std::string& error);

// Decodes a whole 8-bit RGB or RGBA non-interlaced file, checking every chunk CRC and the zlib checksum.
bool decodePng(const std::vector<std::uint8_t>& bytes, PngImage& image, std::string& error);

// The file's bytes, empty when it cannot be read.
std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);

}  // namespace mp::arttest
