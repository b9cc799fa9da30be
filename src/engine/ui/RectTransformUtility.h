// Conversions between world points, screen points and points of a rectangle, through a camera (or
// none, for an overlay canvas, whose world units are screen pixels).
#pragma once
#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"

namespace mp {

class RectTransformUtility {
public:
    // Screen pixels of a world point; with no camera the point is already in pixels (overlay).
    static Vec2 WorldToScreenPoint(const Camera* camera, const Vec3& world);
    // The screen point's line through the camera (along +z through the pixel with no camera).
    static Ray ScreenPointToRay(const Camera* camera, Vec2 screen);
    // Where the screen point's line meets the rectangle's plane, in world space. False when the line runs
    // along the plane, or the plane lies behind the camera.
    static bool ScreenPointToWorldPointInRectangle(RectTransform& rect, Vec2 screen, const Camera* camera, Vec3& world);
    // The same point in the rectangle's local units (relative to its pivot, as its local corners are).
    static bool ScreenPointToLocalPointInRectangle(RectTransform& rect, Vec2 screen, const Camera* camera, Vec2& local);
    static bool RectangleContainsScreenPoint(RectTransform& rect, Vec2 screen, const Camera* camera);
};

} // namespace mp
