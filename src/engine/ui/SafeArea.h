// Fits an interface rectangle to the part of the screen that cut-outs and system bars leave free.
#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace mp {

class RectTransform;

// On an object whose parent fills its canvas: the rectangle's anchors follow the screen's safe area (a
// margin in canvas units inside it), so what is laid out below stays clear of notches and bars.
class SafeArea : public Component {
    MP_COMPONENT(SafeArea)
public:
    float margin = 0;  // canvas units kept free inside the safe area on every side
    // The height in canvas units the content below is laid out for (0: any). Where the free part is
    // shorter (a landscape screen), the rectangle is that tall and scaled down to fit, shape kept.
    float fitHeight = 0;
    // The same where the canvas is wider than tall, for content laid out anew there (negative: fitHeight).
    float landscapeFitHeight = -1;

    template <class V>
    void Fields(V& v) {
        v("margin", margin);
        v("fitHeight", fitHeight);
        v("landscapeFitHeight", landscapeFitHeight);
    }

    // The scale that fits the height asked (on a landscape canvas or not) into a free part `height` units
    // tall: 1 when it fits already.
    float FitScale(float height, bool landscape) const {
        const float asked = landscape && landscapeFitHeight >= 0 ? landscapeFitHeight : fitHeight;
        return asked > 0 && height > 0 && height < asked ? height / asked : 1.0f;
    }

    // Anchors, as fractions of the canvas, of the safe area less the margin.
    void Anchors(Vec2& anchorMin, Vec2& anchorMax) const;
};

} // namespace mp
