// Canvas: scale to the screen, placement in the world, and its graphics in draw order.
#include "engine/ui/Canvas.h"

#include "engine/assets/Fields.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEventSystem.h"

#include <algorithm>
#include <cmath>

namespace mp {

// Works out how many pixels a canvas unit covers, places the interface root in the world from
// that, and gathers the graphics below it for drawing. Pixel area, scale and size are computed
// afresh at each call; only the last laid-out size and safe area are stored. Layout() brings them
// together: it sets the root's transform, then re-places the rectangles below if either stored
// value changed. Enabling and disabling add the canvas to the world's UiEventSystem and remove it.
MP_REGISTER_COMPONENT(Canvas);

bool Canvas::IsRoot() const {
    for (const SceneObject* o = Owner().Parent(); o; o = o->Parent())
        if (o->GetComponent<Canvas>()) return false;
    return true;
}

Camera* Canvas::EventCamera() const {
    // Null covers both overlay mode and a camera mode with no camera set, so callers need only one
    // test to fall back to overlay behaviour.
    return renderMode == RenderMode::ScreenSpaceCamera ? worldCamera.Get() : nullptr;
}

Vec4 Canvas::PixelRect() const {
    if (const Camera* camera = EventCamera()) return camera->PixelRect();
    const Vec2 screen = GetWorld().ScreenSize();
    return {0, 0, screen.x, screen.y};
}

Vec4 Canvas::SafePixelRect() const {
    const Vec4 px = PixelRect();
    const Rect safe = GetWorld().SafeArea();
    // The far edge is clamped from the near one, so the width cannot turn negative. A safe area
    // wholly to the left gives x0 = x1, caught below.
    const float x0 = std::clamp(safe.x, px.x, px.x + px.z), x1 = std::clamp(safe.x + safe.width, x0, px.x + px.z);
    const float y0 = std::clamp(safe.y, px.y, px.y + px.w), y1 = std::clamp(safe.y + safe.height, y0, px.y + px.w);
    // A camera rectangle outside the safe area keeps its own pixels.
    if (x1 <= x0 || y1 <= y0) return px;
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Canvas::Landscape() const {
    const Vec4 px = PixelRect();
    return px.z > px.w;
}

float Canvas::ScaleFactor() const {
    const Vec4 px = screenMatchMode == ScreenMatchMode::Expand ? SafePixelRect() : PixelRect();
    // An empty screen (a minimised window) or reference keeps canvas units as pixels.
    if (px.z <= 0 || px.w <= 0 || referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    // Logarithms make doubling and halving weigh the same. For 2160x1920 pixels and a 1080x1920
    // reference they are 1 and 0: a match of 0.5 gives about 1.41, Shrink 2.
    const float byWidth = std::log2(px.z / referenceResolution.x);
    const float byHeight = std::log2(px.w / referenceResolution.y);
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand: {
            if (px.z <= px.w || landscapeMinimum.x <= 0 || landscapeMinimum.y <= 0) return std::exp2(std::min(byWidth, byHeight));
            // At 1920x1080 a 1080x1920 reference would give 0.5625; a minimum of 1080x1080 gives
            // 1, so the layout shows larger.
            return std::min(px.z / landscapeMinimum.x, px.w / landscapeMinimum.y);
        }
        case ScreenMatchMode::Shrink: return std::exp2(std::max(byWidth, byHeight));
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    return std::exp2(byWidth + (byHeight - byWidth) * Clamp01(matchWidthOrHeight));
}

Vec2 Canvas::Size() const {
    const Vec4 px = PixelRect();
    return Vec2(px.z, px.w) / ScaleFactor();
}

Rect Canvas::CanvasRect() const {
    const Vec2 size = Size();
    return {-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
}

void Canvas::Layout() {
    if (!IsRoot()) return;
    const Vec4 px = PixelRect();
    const float s = ScaleFactor();
    Vec3 position;
    Quat rotation{1, 0, 0, 0};
    float scale = s;
    if (const Camera* camera = EventCamera()) {
        const Transform& ct = camera->GetTransform();
        rotation = ct.Rotation();
        position = ct.Position() + rotation * axis::Forward * planeDistance;
        // For perspective, the height visible at planeDistance: 60 degrees at distance 100 gives
        // about 115.5 world units.
        const float viewHeight = camera->orthographic
                                     ? 2 * camera->orthographicSize
                                     : 2 * planeDistance * std::tan(camera->VerticalFieldOfView() * kDegToRad * 0.5f);
        // World units per screen pixel at the plane, times pixels per canvas unit.
        scale = px.w > 0 ? viewHeight / px.w * s : 1;
    } else {
        position = {px.x + px.z * 0.5f, px.y + px.w * 0.5f, 0};
    }
    Transform& t = GetTransform();
    if (t.Rotation() != rotation) t.SetRotation(rotation);
    if (t.LocalScale() != Vec3(scale)) t.SetLocalScale(Vec3(scale));
    if (t.Position() != position) t.SetPosition(position);

    const Vec2 size = Vec2(px.z, px.w) / s;
    const Vec4 safe = SafePixelRect();
    // The flag forces the first pass even if the size equals the initial zeros. The safe area is
    // compared too, as it can change while the size stays.
    if (!m_laidOut || size != m_laidOutSize || safe != m_laidOutSafe) {
        m_laidOut = true;
        m_laidOutSize = size;
        m_laidOutSafe = safe;
        RectTransform::ApplyTree(Owner());
    }
}

Vec2 Canvas::WorldToScreen(const Vec3& world) const {
    if (const Camera* camera = EventCamera()) return Vec2(camera->WorldToScreenPoint(world));
    return Vec2(world);
}

Ray Canvas::ScreenRay(Vec2 screen) const {
    if (const Camera* camera = EventCamera()) return camera->ScreenPointToRay(screen);
    return {Vec3(screen, 0), axis::Forward};
}

std::vector<Graphic*> Canvas::Graphics() const {
    std::vector<Graphic*> out;
    auto visit = [&](auto& self, const SceneObject& o) -> void {
        // An inactive object cuts off its whole subtree, whereas a disabled graphic hides only
        // itself.
        if (o.IsDestroyed() || !o.ActiveInHierarchy()) return;
        for (const auto& c : o.Components())
            if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->IsActiveAndEnabled()) out.push_back(g);
        for (const auto& child : o.Children()) self(self, *child);
    };
    visit(visit, Owner());
    return out;
}

void Canvas::OnEnable() { GetWorld().System<UiEventSystem>().AddCanvas(*this); }

void Canvas::OnDisable() {
    if (UiEventSystem* events = GetWorld().FindSystem<UiEventSystem>()) events->RemoveCanvas(*this);
}

} // namespace mp
