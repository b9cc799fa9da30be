// Safe area: anchors from the free part of the canvas's pixels.
#include "engine/ui/SafeArea.h"

#include "engine/assets/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace mp {

MP_REGISTER_COMPONENT(SafeArea);

void SafeArea::Anchors(Vec2& anchorMin, Vec2& anchorMax) const {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    const RectTransform* rt = Owner().GetComponent<RectTransform>();
    const Canvas* canvas = rt ? rt->RootCanvas() : nullptr;
    if (!canvas) return;
    const Vec4 px = canvas->PixelRect();
    if (px.z <= 0 || px.w <= 0) return;
    const Vec4 safe = canvas->SafePixelRect();
    const Vec2 pad = Vec2(std::max(0.0f, margin) * canvas->ScaleFactor()) / Vec2(px.z, px.w);
    const Vec2 low = (Vec2(safe.x, safe.y) - Vec2(px.x, px.y)) / Vec2(px.z, px.w) + pad;
    const Vec2 high = (Vec2(safe.x + safe.z, safe.y + safe.w) - Vec2(px.x, px.y)) / Vec2(px.z, px.w) - pad;
    // A margin wider than the free part keeps its middle line.
    anchorMin = glm::min(low, (low + high) * 0.5f);
    anchorMax = glm::max(high, anchorMin);
}

} // namespace mp
