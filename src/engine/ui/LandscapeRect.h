// A rectangle's second placement, taken while its canvas is wider than tall.
#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace mp {

class RectTransform;

// On an object with a RectTransform: while the root canvas's pixels are wider than tall, the rectangle is
// placed by these values instead of its own, so a landscape screen can lay a panel out side by side. The
// portrait values come back when the screen turns again (with any move made meanwhile kept for it).
class LandscapeRect : public Component {
    MP_COMPONENT(LandscapeRect)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    // The object's scale there (0: whatever it has; an object whose scale the game animates keeps it).
    float scale = 0;

    template <class V>
    void Fields(V& v) {
        v("anchorMin", anchorMin);
        v("anchorMax", anchorMax);
        v("pivot", pivot);
        v("anchoredPosition", anchoredPosition);
        v("sizeDelta", sizeDelta);
        v("scale", scale);
    }

    // Whether the landscape values are the ones in use.
    bool InUse() const { return m_inUse; }

    void OnCreate() override;

private:
    friend class RectTransform;
    // Called as the rectangle is placed: swaps to the values its canvas's shape asks for.
    void Follow(RectTransform& rt);

    bool m_inUse = false;
    struct Portrait {
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Vec3 scale;
    } m_portrait{};
};

} // namespace mp
