// Camera projection and point conversions, and the per-world list of enabled cameras.
#include "engine/render/Camera.h"

#include "engine/assets/Fields.h"
#include "engine/scene/UpdateCulling.h"

#include <algorithm>

namespace mp {

// Converts points between world, viewport and screen space, and finds cameras by tag through a
// per-world list. Screen conversions go through PixelRect, and world conversions use the object's
// position and rotation with the projection settings. Viewport z carries the distance along the
// view axis, which lets a point be converted back. Cameras join the list when enabled and leave it
// when disabled.
MP_REGISTER_COMPONENT(Camera);

Camera* Camera::Main() { return Main(World::Current()); }

Camera* Camera::Main(World& world) { return FindWithTag(world, kMainCameraTag); }

Camera* Camera::Ui() { return Ui(World::Current()); }

Camera* Camera::Ui(World& world) { return FindWithTag(world, kUiCameraTag); }

// With several matches, the camera enabled earliest wins; null if none matches or the world has no
// list yet.
Camera* Camera::FindWithTag(World& world, std::string_view tag) {
    const CameraList* list = world.FindSystem<CameraList>();
    if (!list) return nullptr;
    for (Camera* c : list->Enabled())
        if (c->CompareTag(tag)) return c;
    return nullptr;
}

// Clamps the edges, not the size, so a rect partly off screen is cut: x = -0.25 with width 1
// covers 0 to 0.75 of the screen.
Vec4 Camera::PixelRect() const {
    const Vec2 screen = GetWorld().ScreenSize();
    const float x0 = Clamp01(rect.x), y0 = Clamp01(rect.y);
    const float x1 = Clamp01(rect.x + rect.z), y1 = Clamp01(rect.y + rect.w);
    return {x0 * screen.x, y0 * screen.y, std::max(0.0f, x1 - x0) * screen.x, std::max(0.0f, y1 - y0) * screen.y};
}

float Camera::Aspect() const {
    const Vec4 r = PixelRect();
    // An empty rect gives 1, so callers can divide by the aspect.
    return r.z > 0 && r.w > 0 ? r.z / r.w : 1.0f;
}

float Camera::VerticalFieldOfView() const {
    const float aspect = Aspect();
    if (orthographic || minWidthAspect <= 0 || aspect >= minWidthAspect) return fieldOfView;
    // Below minWidthAspect the vertical angle widens to keep the horizontal view. With 60 degrees,
    // a minimum of 1.5 and an aspect of 1, halfWidth is 0.577 * 1.5 = 0.866, giving about 82
    // degrees.
    const float halfWidth = std::tan(fieldOfView * kDegToRad * 0.5f) * minWidthAspect;
    return 2 * std::atan(halfWidth / aspect) / kDegToRad;
}

Mat4 Camera::ViewMatrix() const {
    const Transform& t = GetTransform();
    // The conjugate inverts a unit rotation; the object's scale plays no part.
    return glm::mat4_cast(glm::conjugate(t.Rotation())) * glm::translate(Mat4(1.0f), -t.Position());
}

Mat4 Camera::ProjectionMatrix() const {
    if (orthographic) {
        const float h = orthographicSize, w = orthographicSize * Aspect();
        return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveLH_NO(VerticalFieldOfView() * kDegToRad, Aspect(), nearClipPlane, farClipPlane);
}

Vec3 Camera::WorldToViewportPoint(const Vec3& world) const {
    const Vec4 view = ViewMatrix() * Vec4(world, 1);
    const Vec4 clip = ProjectionMatrix() * view;
    const Vec2 ndc = Vec2(clip) / clip.w;
    // Maps -1..1 to 0..1, but returns view-space depth instead of the projected one, as
    // ViewportToWorldPoint expects.
    return {ndc * 0.5f + 0.5f, view.z};
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const { return ViewportToScreenPoint(WorldToViewportPoint(world)); }

Vec3 Camera::ViewportToWorldPoint(const Vec3& viewport) const {
    const Vec2 ndc = Vec2(viewport) * 2.0f - 1.0f;
    // In perspective the view grows in proportion to this distance, so at 0 every viewport point
    // lands on the camera position.
    const float distance = viewport.z;
    // Half extents of the view at that distance.
    const float halfHeight = orthographic ? orthographicSize : std::tan(VerticalFieldOfView() * kDegToRad * 0.5f) * distance;
    const Vec3 local{ndc.x * halfHeight * Aspect(), ndc.y * halfHeight, distance};
    const Transform& t = GetTransform();
    return t.Position() + t.Rotation() * local;
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const { return ViewportToWorldPoint(ScreenToViewportPoint(screen)); }

Vec3 Camera::ScreenToViewportPoint(const Vec3& screen) const { return {ScreenToViewportPoint(Vec2(screen)), screen.z}; }

Vec2 Camera::ScreenToViewportPoint(const Vec2& screen) const {
    const Vec4 r = PixelRect();
    // An empty rect yields 0 instead of dividing by zero.
    return {r.z > 0 ? (screen.x - r.x) / r.z : 0.0f, r.w > 0 ? (screen.y - r.y) / r.w : 0.0f};
}

Vec3 Camera::ViewportToScreenPoint(const Vec3& viewport) const { return {ViewportToScreenPoint(Vec2(viewport)), viewport.z}; }

Vec2 Camera::ViewportToScreenPoint(const Vec2& viewport) const {
    const Vec4 r = PixelRect();
    return {r.x + viewport.x * r.z, r.y + viewport.y * r.w};
}

Ray Camera::ViewportPointToRay(const Vec2& viewport) const {
    const Vec3 origin = ViewportToWorldPoint(Vec3(viewport, nearClipPlane));
    if (orthographic) return {origin, GetTransform().Forward()};
    // Any positive distance gives the same direction after normalizing, so 1 will do.
    return {origin, glm::normalize(ViewportToWorldPoint(Vec3(viewport, 1.0f)) - GetTransform().Position())};
}

Ray Camera::ScreenPointToRay(const Vec2& screen) const { return ViewportPointToRay(ScreenToViewportPoint(screen)); }

void Camera::OnEnable() {
    GetWorld().System<CameraList>().Add(*this);
    if (updateReach > 0) GetWorld().Culling().SetFocus(&Owner(), updateReach);
}

void Camera::OnDisable() {
    if (CameraList* list = GetWorld().FindSystem<CameraList>()) list->Remove(*this);
    UpdateCulling& culling = GetWorld().Culling();
    // Another camera may have taken the focus since, so only this object's own is cleared.
    if (culling.Focus() == &Owner()) culling.SetFocus(nullptr, 0);
}

// ---- the list -----------------------------------------------------------------------------------------

void CameraList::Add(Camera& camera) {
    // Prevents duplicates and moves a re-added camera to the end.
    Remove(camera);
    m_cameras.emplace_back(&camera);
}

void CameraList::Remove(Camera& camera) {
    // Also drops references whose camera is gone.
    std::erase_if(m_cameras, [&](const Ref<Camera>& r) { return !r || r.Get() == &camera; });
}

std::vector<Camera*> CameraList::Enabled() const {
    std::vector<Camera*> out;
    for (const auto& r : m_cameras)
        if (Camera* c = r.Get(); c && c->IsActiveAndEnabled()) out.push_back(c);
    return out;
}

std::vector<Camera*> CameraList::Sorted() const {
    std::vector<Camera*> out = Enabled();
    // Stable, so cameras of equal depth keep their list order.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

} // namespace mp
