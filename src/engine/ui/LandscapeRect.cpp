// Landscape placement: swapping a rectangle's values when its canvas turns.
#include "engine/ui/LandscapeRect.h"

#include "engine/assets/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace mp {

// Swaps a rectangle's placement fields between its portrait values and this component's when the
// root canvas turns. RectTransform::ApplySelf calls Follow before it reads the anchors, so the
// swapped values count in that same placement. Follow writes the fields and the scale, and leaves
// the position to its caller.
MP_REGISTER_COMPONENT(LandscapeRect);

void LandscapeRect::OnCreate() {
    // The rectangle may have been placed before this component existed.
    if (RectTransform* rt = Owner().GetComponent<RectTransform>()) rt->Apply();
}

void LandscapeRect::Follow(RectTransform& rt) {
    const Canvas* canvas = rt.RootCanvas();
    const bool want = canvas && canvas->Landscape();
    if (want == m_inUse) return;
    Transform& t = GetTransform();
    // Settles a direct move against the outgoing values, before they are saved or replaced;
    // otherwise ApplySelf would still see the move and carry it into the incoming ones.
    rt.Absorb();
    if (want) {
        m_portrait = {rt.m_anchorMin, rt.m_anchorMax, rt.m_pivot, rt.m_anchoredPosition, rt.m_sizeDelta, t.LocalScale()};
        rt.m_anchorMin = anchorMin;
        rt.m_anchorMax = anchorMax;
        rt.m_pivot = pivot;
        rt.m_anchoredPosition = anchoredPosition;
        rt.m_sizeDelta = sizeDelta;
        if (scale > 0) t.SetLocalScale({scale, scale, t.LocalScale().z});
    } else {
        rt.m_anchorMin = m_portrait.anchorMin;
        rt.m_anchorMax = m_portrait.anchorMax;
        rt.m_pivot = m_portrait.pivot;
        rt.m_anchoredPosition = m_portrait.anchoredPosition;
        rt.m_sizeDelta = m_portrait.sizeDelta;
        if (scale > 0) t.SetLocalScale(m_portrait.scale);
    }
    m_inUse = want;
}

} // namespace mp
