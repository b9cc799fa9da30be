// The camera component: projection, culling mask, draw order, viewport, and the conversions between
// world, viewport and screen points.
//
// Conventions (the renderer relies on these):
// - World and view space are left-handed: +X right, +Y up, +Z forward; a camera looks along its +Z.
// - ViewMatrix() is the inverse of the camera's world placement without scale (view z = distance ahead).
// - ProjectionMatrix() maps view space to clip space with x, y, z in [-w, w]: x right, y up, z from -w at
//   the near plane to +w at the far plane, and w = view z (1 for orthographic). That is the clip space
//   OpenGL expects, so ProjectionMatrix() * ViewMatrix() can be used as it is, with no axis flip.
// - Screen points are pixels with (0,0) at the bottom left of the screen; viewport points are 0..1 over
//   the camera's own rectangle; the z of a screen or viewport point is the distance ahead of the camera.
// - Draw order: cameras with a lower depth draw first (CameraList::Sorted()).
#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/ui/NamedEnum.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace mp {

struct Ray {
    Vec3 origin{0, 0, 0};
    Vec3 direction{0, 0, 1};  // unit length
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// What the renderer clears the camera's rectangle with before drawing.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
inline constexpr const char* kCameraClearFlagsNames[] = {"Skybox", "SolidColor", "Depth", "Nothing"};
template <>
struct FieldCodec<CameraClearFlags> : NamedEnumCodec<CameraClearFlags, kCameraClearFlagsNames> {};

class Camera : public Component {
    MP_COMPONENT(Camera)
public:
    // Tags by which the game finds its two cameras.
    static constexpr const char* kMainCameraTag = "MainCamera";
    static constexpr const char* kUiCameraTag = "UICamera";

    bool orthographic = false;
    float fieldOfView = 60;          // vertical, degrees (perspective)
    float orthographicSize = 5;      // half the visible height in world units (orthographic)
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    uint32_t cullingMask = Layers::kEverything;  // bit n set: objects on layer n are drawn
    float depth = 0;                 // draw order among cameras, lower first
    Vec4 rect{0, 0, 1, 1};           // viewport on the screen: x, y, width, height, each 0..1
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    // Above 0: this camera is the focus of update culling, and culled components farther than this
    // across the ground sleep (set it to where the view ends, fog included).
    float updateReach = 0;
    // Above 0 (perspective): on a screen narrower than this width over height, the view keeps the width
    // it has at this shape and the vertical angle grows, so a tall phone sees what a 9:16 one does.
    float minWidthAspect = 0;

    template <class V>
    void Fields(V& v) {
        v("orthographic", orthographic);
        v("fieldOfView", fieldOfView);
        v("orthographicSize", orthographicSize);
        v("nearClipPlane", nearClipPlane);
        v("farClipPlane", farClipPlane);
        v("cullingMask", cullingMask);
        v("depth", depth);
        v("rect", rect);
        v("clearFlags", clearFlags);
        v("backgroundColor", backgroundColor);
        v("updateReach", updateReach);
        v("minWidthAspect", minWidthAspect);
    }

    // The first enabled camera on an active object tagged "MainCamera", or null.
    static Camera* Main();
    static Camera* Main(World& world);
    // The interface camera: the first enabled camera tagged "UICamera", or null.
    static Camera* Ui();
    static Camera* Ui(World& world);
    static Camera* FindWithTag(World& world, std::string_view tag);

    bool SeesLayer(int layer) const { return layer >= 0 && layer < 32 && ((cullingMask >> layer) & 1u); }

    // The camera's rectangle on the screen in pixels: x, y, width, height.
    Vec4 PixelRect() const;
    // Width over height of the pixel rectangle (1 for an empty rectangle, e.g. a minimised window).
    float Aspect() const;
    // The vertical angle the view uses, in degrees: fieldOfView, opened up on narrow screens (minWidthAspect).
    float VerticalFieldOfView() const;

    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;
    Mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

    // Pixels (x, y) and the distance ahead of the camera (z). A point behind the camera has z < 0.
    Vec3 WorldToScreenPoint(const Vec3& world) const;
    Vec3 WorldToViewportPoint(const Vec3& world) const;
    // z of the argument is the distance ahead of the camera.
    Vec3 ScreenToWorldPoint(const Vec3& screen) const;
    Vec3 ViewportToWorldPoint(const Vec3& viewport) const;
    Vec3 ScreenToViewportPoint(const Vec3& screen) const;
    Vec2 ScreenToViewportPoint(const Vec2& screen) const;
    Vec3 ViewportToScreenPoint(const Vec3& viewport) const;
    Vec2 ViewportToScreenPoint(const Vec2& viewport) const;
    // Starts on the near plane; through the camera's position (perspective) or along forward (orthographic).
    Ray ScreenPointToRay(const Vec2& screen) const;
    Ray ViewportPointToRay(const Vec2& viewport) const;

    void OnEnable() override;
    void OnDisable() override;
};

// The enabled cameras of a world, kept as they are enabled and disabled.
class CameraList : public WorldSystem {
public:
    explicit CameraList(World&) {}
    void Add(Camera& camera);
    void Remove(Camera& camera);
    // Enabled cameras on active objects, in the order they were enabled.
    std::vector<Camera*> Enabled() const;
    // The same in draw order: by depth, ties in enable order.
    std::vector<Camera*> Sorted() const;

private:
    std::vector<Ref<Camera>> m_cameras;
};

} // namespace mp
