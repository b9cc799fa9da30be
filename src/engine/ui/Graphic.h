// Base of the widgets that draw (images and texts): colour, whether pointer presses can land on it, and
// the tint a button or toggle puts on it.
#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/RectTransform.h"

namespace mp {

class Canvas;

class Graphic : public Component {
public:
    Color color = Color::White();
    // A press inside the rectangle lands here (and stops there: widgets below get nothing).
    bool raycastTarget = true;

    // The colour to draw: the own colour times the tint of the selectable that uses it.
    Color DrawColor() const { return {color.r * m_tint.r, color.g * m_tint.g, color.b * m_tint.b, color.a * m_tint.a}; }
    Color Tint() const { return m_tint; }
    void SetTint(Color tint) { m_tint = tint; }

    RectTransform* GetRectTransform() const { return GetComponent<RectTransform>(); }
    Canvas* GetCanvas() const;
    // Whether a press at this screen point lands here: an enabled raycast target on an active object,
    // in a canvas, and the point inside its rectangle on the screen.
    bool HitBy(Vec2 screen) const;

protected:
    template <class V>
    void GraphicFields(V& v) {
        v("color", color);
        v("raycastTarget", raycastTarget);
    }

private:
    Color m_tint = Color::White();
};

} // namespace mp
