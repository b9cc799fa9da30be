// Tileable skin and floor patterns, evaluated on the unit square and rendered with supersampling.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mp::texgen {

struct TextureInfo {
  std::string name;  // asset path without extension, e.g. "Skins/clothes_2"
  int size;          // width and height in pixels, a power of two
};

// Every texture the tool can make, in a stable order.
const std::vector<TextureInfo>& textureList();

// Packed RGB pixels, rows top to bottom, of the named texture at its listed size.
// Throws std::invalid_argument for a name that is not in the list.
std::vector<std::uint8_t> renderTexture(const std::string& name);

}  // namespace mp::texgen
