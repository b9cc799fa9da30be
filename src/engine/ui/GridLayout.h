// Lays the active children of a rectangle out in a grid of equal cells, row by row from the top,
// the rows centred across the parent's width. Inactive children take no cell.
#pragma once
#include "engine/scene/Component.h"

#include <cstdint>

namespace mp {

class GridLayout : public Component {
    MP_COMPONENT(GridLayout)
public:
    int columns = 4;
    Vec2 cellSize{200, 200};
    Vec2 spacing{0, 0};
    float paddingTop = 0;

    template <class V>
    void Fields(V& v) {
        v("columns", columns);
        v("cellSize", cellSize);
        v("spacing", spacing);
        v("paddingTop", paddingTop);
    }

    // Places the children now.
    void Arrange();
    void OnEnable() override { Arrange(); }
    // Re-arranges only when the set of active children changed since the last time.
    void PostUpdate() override;

private:
    uint64_t Signature() const;
    uint64_t m_arranged = 0;
};

} // namespace mp
