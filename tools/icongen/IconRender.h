// Renders one shop icon: the parts of the runner that a skin dresses, wearing it, on a clear square.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace mp::icongen {

struct Icon {
    int size = 256;
    std::vector<std::uint8_t> rgba;  // straight alpha, rows top to bottom
};

// `tab` as the shop numbers them: 0 hair (the head with the hair model "Hairs/<skin>"), 1 clothes,
// 2 trousers, 3 shoes (the parts whose body material the skin texture "Skins/<skin>" replaces).
// Reads the runner template, meshes and materials through the asset database; throws on a missing part.
Icon RenderSkinIcon(int tab, const std::string& skin, int size = 256);

} // namespace mp::icongen
