// Shows one of its object's children, chosen from a seed, so copies of one template need not look alike.
#pragma once
#include "engine/scene/Component.h"

#include <cstdint>

namespace mp {

// The choice is a pure function of the seed (it draws nothing from the world's random numbers), so the
// same seed shows the same child every time and a look never changes what a run plays.
class VariantPicker : public Component {
    MP_COMPONENT(VariantPicker)
public:
    template <class V>
    void Fields(V&) {}

    // Activates child number Index(seed, count) and deactivates the others; returns it (-1: no children).
    int Pick(uint64_t seed);
    static int Index(uint64_t seed, int count);
};

} // namespace mp
