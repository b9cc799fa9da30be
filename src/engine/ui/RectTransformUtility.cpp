// Screen, world and rectangle point conversions.
#include "engine/ui/RectTransformUtility.h"

namespace mp {

// Converts points in a chain: a screen point becomes a ray, the ray meets the rectangle's plane,
// and the hit is turned into local units for the containment test. A null camera means that world
// units are pixels, so points pass through unchanged and the ray follows axis::Forward. The world
// and local results are written only on success.
Vec2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, const Vec3& world) {
    return camera ? Vec2(camera->WorldToScreenPoint(world)) : Vec2(world);
}

Ray RectTransformUtility::ScreenPointToRay(const Camera* camera, Vec2 screen) {
    return camera ? camera->ScreenPointToRay(screen) : Ray{Vec3(screen, 0), axis::Forward};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform& rect, Vec2 screen, const Camera* camera,
                                                              Vec3& world) {
    // The plane is read from the transform, so the rectangle has to be placed first.
    rect.EnsureLaidOut();
    const Transform& t = rect.GetTransform();
    const Vec3 normal = t.Forward();
    const Vec3 onPlane = t.Position();
    const Ray ray = ScreenPointToRay(camera, screen);
    const float along = glm::dot(ray.direction, normal);
    // Near zero the line runs along the plane, and the division that follows would have no usable
    // result.
    if (std::abs(along) < 1e-6f) return false;
    const float distance = glm::dot(onPlane - ray.origin, normal) / along;
    // Without a camera the line has no start; with one, only what lies ahead counts.
    if (camera && distance < 0) return false;
    world = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform& rect, Vec2 screen, const Camera* camera,
                                                              Vec2& local) {
    Vec3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screen, camera, world)) return false;
    local = Vec2(rect.GetTransform().InverseTransformPoint(world));
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform& rect, Vec2 screen, const Camera* camera) {
    Vec2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screen, camera, local)) return false;
    const Rect r = rect.GetRect();
    // Includes all four edges, unlike Rect::Contains, which leaves out the right and top ones.
    return local.x >= r.x && local.x <= r.x + r.width && local.y >= r.y && local.y <= r.y + r.height;
}

} // namespace mp
