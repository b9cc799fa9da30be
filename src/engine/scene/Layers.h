// Layers by name (up to 32) and layer masks built from names.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace mp {

class Layers {
public:
    // The index of a layer name; a new name takes the next free index (-1 when all 32 are used).
    static int NameToLayer(std::string_view name);
    static std::string LayerToName(int layer);
    static uint32_t Mask(std::initializer_list<std::string_view> names);
    static constexpr uint32_t kEverything = 0xFFFFFFFFu;
};

} // namespace mp
