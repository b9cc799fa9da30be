// The seeded choice of a shown child.
#include "engine/scene/VariantPicker.h"

#include "engine/assets/Fields.h"
#include "engine/scene/SceneObject.h"

namespace mp {

MP_REGISTER_COMPONENT(VariantPicker);

int VariantPicker::Index(uint64_t seed, int count) {
    if (count <= 0) return -1;
    // A full 64-bit mix, so neighbouring seeds (piece 3 and piece 4) land far apart.
    seed += 0x9E3779B97F4A7C15ull;
    seed = (seed ^ (seed >> 30)) * 0xBF58476D1CE4E5B9ull;
    seed = (seed ^ (seed >> 27)) * 0x94D049BB133111EBull;
    seed ^= seed >> 31;
    return static_cast<int>(seed % static_cast<uint64_t>(count));
}

int VariantPicker::Pick(uint64_t seed) {
    const auto& children = Owner().Children();
    const int chosen = Index(seed, static_cast<int>(children.size()));
    for (size_t i = 0; i < children.size(); ++i) children[i]->SetActive(static_cast<int>(i) == chosen);
    return chosen;
}

} // namespace mp
