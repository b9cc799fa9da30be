// The root of an interface: scales the reference resolution to the screen and places the interface
// in the world, either as pixels (overlay) or on a plane in front of a camera.
#pragma once
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"
#include "engine/ui/NamedEnum.h"
#include "engine/ui/Rect.h"

#include <vector>

namespace mp {

class Graphic;

enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera };
inline constexpr const char* kRenderModeNames[] = {"ScreenSpaceOverlay", "ScreenSpaceCamera"};
template <>
struct FieldCodec<RenderMode> : NamedEnumCodec<RenderMode, kRenderModeNames> {};

// How the reference resolution meets the screen: a blend of matching its width and its height; the
// largest scale that keeps the whole reference inside the screen's safe area (every aspect shows at
// least the reference's width and height); or the smallest that fills the screen.
enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };
inline constexpr const char* kScreenMatchModeNames[] = {"MatchWidthOrHeight", "Expand", "Shrink"};
template <>
struct FieldCodec<ScreenMatchMode> : NamedEnumCodec<ScreenMatchMode, kScreenMatchModeNames> {};

// World placement (what the renderer draws with):
// - overlay: world units are screen pixels; the canvas centre sits at the screen centre, z 0, scaled by
//   ScaleFactor(); draw it after every camera, without one.
// - camera: the canvas faces `worldCamera` `planeDistance` ahead of it and exactly fills its view; draw
//   it with that camera. Without a camera it behaves as an overlay.
// A Canvas below another Canvas is an ordinary container; only the outermost one lays out and sorts.
class Canvas : public Component {
    MP_COMPONENT(Canvas)
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera;
    float planeDistance = 100;
    Vec2 referenceResolution{1080, 1920};
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    // 0 matches the width, 1 the height, between them a blend (on the log scale).
    float matchWidthOrHeight = 0.5f;
    // Expand on a screen wider than tall: the least size in canvas units it shows instead of the reference
    // resolution (zero: the reference). A portrait layout whose blocks fit a shorter height is shown larger
    // there; portrait screens keep the reference.
    Vec2 landscapeMinimum{0, 0};
    // Higher draws later, on top (among canvases of the same camera).
    int sortingOrder = 0;

    template <class V>
    void Fields(V& v) {
        v("renderMode", renderMode);
        v("worldCamera", worldCamera);
        v("planeDistance", planeDistance);
        v("referenceResolution", referenceResolution);
        v("screenMatchMode", screenMatchMode);
        v("matchWidthOrHeight", matchWidthOrHeight);
        v("landscapeMinimum", landscapeMinimum);
        v("sortingOrder", sortingOrder);
    }

    bool IsRoot() const;
    // The camera screen points go through; null for an overlay.
    Camera* EventCamera() const;
    // The pixels the canvas covers: the camera's rectangle, or the whole screen.
    Vec4 PixelRect() const;
    // The part of that the screen's safe area leaves free, in pixels.
    Vec4 SafePixelRect() const;
    // Wider than tall: where landscape layouts apply.
    bool Landscape() const;
    // Screen pixels per canvas unit.
    float ScaleFactor() const;
    // Size in canvas units, and the rectangle relative to the canvas centre.
    Vec2 Size() const;
    Rect CanvasRect() const;

    // Places the canvas in the world and re-places every rectangle below when its size changed.
    void Layout();
    Vec2 WorldToScreen(const Vec3& world) const;
    // The line through a screen point that hits the canvas plane (along +z through the pixel for overlays).
    Ray ScreenRay(Vec2 screen) const;

    // Graphics in draw order: depth first, a parent before its children, earlier siblings first. Only
    // active objects and enabled graphics.
    std::vector<Graphic*> Graphics() const;

    void OnCreate() override { Layout(); }
    void OnEnable() override;
    void OnDisable() override;

private:
    bool m_laidOut = false;
    Vec2 m_laidOutSize{0, 0};
    Vec4 m_laidOutSafe{0, 0, 0, 0};
};

} // namespace mp
