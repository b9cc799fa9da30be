// Moves a material's main texture across its surface at a steady speed: the sea drifting, water flowing.
#pragma once
#include "engine/scene/Component.h"

namespace mp {

// Works on the renderer of its own object, on that renderer's own copy of material `materialIndex`, so the
// shared material (and everything else drawn with it) stays still. The offset wraps at 1, where every
// tiling texture looks the same, so it never grows large.
class TextureScroller : public Component {
    MP_COMPONENT(TextureScroller)
public:
    Vec2 speed{0, 0.05f};  // texture widths per second, along u and v
    int materialIndex = 0;
    bool useRealTime = false;

    template <class V>
    void Fields(V& v) {
        v("speed", speed);
        v("materialIndex", materialIndex);
        v("useRealTime", useRealTime);
    }

    Vec2 Offset() const { return m_offset; }
    void Update() override;

private:
    Vec2 m_offset{0, 0};
};

} // namespace mp
