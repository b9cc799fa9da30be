// The layer name table: fixed engine layers first, the game's own added as they are named.
#include "engine/scene/Layers.h"

#include "engine/core/Log.h"

#include <array>

namespace mp {
namespace {
// Slots 3, 6 and 7 start empty, and NameToLayer does not hand them out because its search for a
// free slot starts at 8.
std::array<std::string, 32>& Table() {
    static std::array<std::string, 32> table = [] {
        std::array<std::string, 32> t;
        t[0] = "Default";
        t[1] = "TransparentFX";
        t[2] = "Ignore Raycast";
        t[4] = "Water";
        t[5] = "UI";
        return t;
    }();
    return table;
}
} // namespace

// The whole table is searched first, so a repeated name keeps its index. The first new name gets
// 8, the next 9, up to 31.
int Layers::NameToLayer(std::string_view name) {
    auto& table = Table();
    for (int i = 0; i < 32; ++i)
        if (table[i] == name) return i;
    for (int i = 8; i < 32; ++i)
        if (table[i].empty()) {
            table[i] = std::string(name);
            return i;
        }
    Log::Error("no free layer for \"" + std::string(name) + "\"");
    return -1;
}

std::string Layers::LayerToName(int layer) { return layer >= 0 && layer < 32 ? Table()[layer] : std::string(); }

// Names not yet in the table are added by the lookup. "Water" and "UI" give 16 | 32 = 48.
uint32_t Layers::Mask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto n : names) {
        const int layer = NameToLayer(n);
        // A failed lookup gives -1, and shifting by a negative count is undefined, so that name
        // adds no bit.
        if (layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

} // namespace mp
