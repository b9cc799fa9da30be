// Graphic: canvas lookup and the pointer hit test.
#include "engine/ui/Graphic.h"

#include "engine/ui/Canvas.h"

namespace mp {

// Finds the outermost canvas on or above a widget, through its rectangle when it has one, and uses
// that canvas to gate the pointer test.
Canvas* Graphic::GetCanvas() const {
    const RectTransform* rt = GetRectTransform();
    if (rt) return rt->RootCanvas();
    Canvas* found = nullptr;
    for (const SceneObject* o = &Owner(); o; o = o->Parent())
        if (Canvas* c = o->GetComponent<Canvas>()) found = c;
    return found;
}

bool Graphic::HitBy(Vec2 screen) const {
    // Checked first, because the corner test at the end may lay out the canvas.
    if (!raycastTarget || !IsActiveAndEnabled()) return false;
    RectTransform* rt = GetRectTransform();
    const Canvas* canvas = GetCanvas();
    if (!rt || !canvas || !canvas->IsActiveAndEnabled()) return false;
    return rt->ContainsScreenPoint(screen);
}

} // namespace mp
