// Grid placement of a rectangle's active children.
#include "engine/ui/GridLayout.h"

#include "engine/assets/Fields.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace mp {

// Places active children in centred rows by writing their RectTransforms. A hash of the active
// children and their order, stored at each arrangement, lets PostUpdate skip the work while it
// stays the same. Changes to columns, cellSize, spacing or paddingTop do not alter the hash, so
// they need a call to Arrange.
MP_REGISTER_COMPONENT(GridLayout);

uint64_t GridLayout::Signature() const {
    uint64_t h = 1469598103934665603ull;
    for (const auto& child : Owner().Children())
        if (child->ActiveSelf()) h = (h ^ reinterpret_cast<uintptr_t>(child.get())) * 1099511628211ull;
    return h;
}

void GridLayout::Arrange() {
    m_arranged = Signature();
    const int cols = std::max(1, columns);
    const RectTransform* own = GetComponent<RectTransform>();
    const float width = own ? own->GetRect().width : 0.0f;
    const float used = float(cols) * cellSize.x + float(cols - 1) * spacing.x;
    // A width of 1080 with 4 columns of 200 and no spacing gives used 800 and left 140. A grid
    // wider than the parent gets a negative left and overhangs both sides equally.
    const float left = (width - used) * 0.5f;
    int n = 0;
    for (const auto& child : Owner().Children()) {
        if (!child->ActiveSelf()) continue;
        RectTransform* rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        const int col = n % cols, row = n / cols;
        ++n;
        rt->SetAnchorMin({0, 1});
        rt->SetAnchorMax({0, 1});
        rt->SetPivot({0.5f, 0.5f});
        rt->SetSizeDelta(cellSize);
        rt->SetAnchoredPosition({left + float(col) * (cellSize.x + spacing.x) + cellSize.x * 0.5f,
                                 -(paddingTop + float(row) * (cellSize.y + spacing.y) + cellSize.y * 0.5f)});
    }
}

void GridLayout::PostUpdate() {
    if (Signature() != m_arranged) Arrange();
}

} // namespace mp
