// The rectangle of an interface object: anchors in the parent's rectangle, pivot, anchored position and
// size. It drives the x and y of the object's local position, so children follow their parents.
#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

#include <array>

namespace mp {

class Canvas;

// Units: canvas units (the canvas's reference resolution is 1080 x 1920 of them) for everything local;
// pixels with (0,0) at the bottom left for screen values.
//
// The local position is the pivot's place in the parent's rectangle: the point between the anchors set by
// the pivot, plus the anchored position. Code may move the transform directly as well (a tween of the
// local x, a position set by the game); the rectangle takes that move as a new anchored position.
class RectTransform : public Component {
    MP_COMPONENT(RectTransform)
public:
    template <class V>
    void Fields(V& v) {
        v("anchorMin", m_anchorMin);
        v("anchorMax", m_anchorMax);
        v("pivot", m_pivot);
        v("anchoredPosition", m_anchoredPosition);
        v("sizeDelta", m_sizeDelta);
    }

    // Corners of the anchor box as fractions of the parent's rectangle (0,0 lower left, 1,1 upper right).
    Vec2 AnchorMin() const { return m_anchorMin; }
    Vec2 AnchorMax() const { return m_anchorMax; }
    void SetAnchorMin(Vec2 v);
    void SetAnchorMax(Vec2 v);
    // The point of the rectangle that sits at the anchored position, as fractions of its own size.
    Vec2 Pivot() const { return m_pivot; }
    void SetPivot(Vec2 v);
    // Offset of the pivot from the point the anchors give, in the parent's units.
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 v);
    void SetAnchoredPositionX(float x) { SetAnchoredPosition({x, AnchoredPosition().y}); }
    void SetAnchoredPositionY(float y) { SetAnchoredPosition({AnchoredPosition().x, y}); }
    // Size beyond the anchor box (the whole size when both anchors are equal).
    Vec2 SizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(Vec2 v);

    // The rectangle in its own local units, relative to the pivot.
    Rect GetRect() const;
    // GetRect when the parent's RectOf is known already (a walk over siblings asks for it once).
    Rect RectIn(const Rect& parentRect) const;
    // Local corners (z 0) in the order lower left, upper left, upper right, lower right.
    std::array<Vec3, 4> LocalCorners() const;
    std::array<Vec3, 4> WorldCorners();
    // On the screen, through the canvas (its camera, or pixels for an overlay canvas).
    std::array<Vec2, 4> ScreenCorners();
    Rect ScreenRect();  // bounding box of the screen corners
    Vec2 ScreenCenter();
    bool ContainsScreenPoint(Vec2 screen);

    // The outermost canvas above (or on) this object; null outside any canvas.
    Canvas* RootCanvas() const;
    bool IsCanvasRoot() const;

    // Writes the local position from the anchors and the parent's rectangle, here and below.
    void Apply();
    // Makes sure the canvas and every rectangle from it down to this one are placed.
    void EnsureLaidOut();

    void OnCreate() override { Apply(); }

    // The rectangle an object offers its children: its RectTransform's, or a root canvas's.
    static Rect RectOf(const SceneObject& object);

private:
    friend class Canvas;
    friend class LandscapeRect;
    void ApplySelf(bool adoptMove);
    static void ApplyTree(SceneObject& object);
    bool MovedDirectly() const;
    Rect Within(const Rect& outer) const;
    // Takes a direct move of the transform as the anchored position.
    void Absorb();

    Vec2 m_anchorMin{0.5f, 0.5f};
    Vec2 m_anchorMax{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec2 m_anchoredPosition{0, 0};
    Vec2 m_sizeDelta{100, 100};
    // What the last placement wrote, to tell a direct move of the transform from our own write.
    bool m_applied = false;
    Vec2 m_written{0, 0};
    Vec2 m_reference{0, 0};
};

} // namespace mp
