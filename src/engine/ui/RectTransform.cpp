// Rectangle layout: the pivot's place from the anchors, the rectangle in local, world and screen terms.
#include "engine/ui/RectTransform.h"

#include "engine/assets/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/LandscapeRect.h"
#include "engine/ui/SafeArea.h"

#include <algorithm>
#include <vector>

namespace mp {

// Turns anchors, pivot, offset and size into the local x and y of the transform. ApplySelf places
// one rectangle and ApplyTree the descendants, parents first, since a child's place depends on its
// parent's rectangle. m_reference and m_written record the last placement: a transform position
// that differs from m_written is a direct move, which AnchoredPosition reports and Absorb or
// ApplySelf stores. World and screen queries make sure of the layout before they read the
// transform.
MP_REGISTER_COMPONENT(RectTransform);

Rect RectTransform::RectOf(const SceneObject& object) {
    if (const RectTransform* rt = object.GetComponent<RectTransform>()) return rt->GetRect();
    if (const Canvas* canvas = object.GetComponent<Canvas>(); canvas && canvas->IsRoot()) return canvas->CanvasRect();
    return {};
}

Canvas* RectTransform::RootCanvas() const {
    Canvas* found = nullptr;
    // The walk goes on past nested canvases, so the last one found is the outermost.
    for (const SceneObject* o = &Owner(); o; o = o->Parent())
        if (Canvas* c = o->GetComponent<Canvas>()) found = c;
    return found;
}

bool RectTransform::IsCanvasRoot() const {
    const Canvas* canvas = Owner().GetComponent<Canvas>();
    return canvas && canvas->IsRoot();
}

// Worked out on each call by climbing through the parents' rectangles; nothing is cached. A parent
// with neither a rectangle nor a root canvas counts as zero-sized, which leaves sizeDelta as the
// whole size.
Rect RectTransform::GetRect() const {
    if (IsCanvasRoot()) return Owner().GetComponent<Canvas>()->CanvasRect();
    const SceneObject* parent = Owner().Parent();
    return Within(parent ? RectOf(*parent) : Rect{});
}

Rect RectTransform::RectIn(const Rect& parentRect) const {
    if (IsCanvasRoot()) return Owner().GetComponent<Canvas>()->CanvasRect();
    return Within(parentRect);
}

Rect RectTransform::Within(const Rect& outer) const {
    // In a parent 1080 wide, anchors 0 and 1 with a sizeDelta of -80 give width 1000; with pivot
    // 0.5 the rectangle starts at x -500.
    const Vec2 size = outer.Size() * (m_anchorMax - m_anchorMin) + m_sizeDelta;
    return {-m_pivot.x * size.x, -m_pivot.y * size.y, size.x, size.y};
}

bool RectTransform::MovedDirectly() const {
    // Before the first placement m_written holds no real position, so a difference from it is not
    // a move.
    return m_applied && Vec2(GetTransform().LocalPosition()) != m_written;
}

Vec2 RectTransform::AnchoredPosition() const {
    return MovedDirectly() ? Vec2(GetTransform().LocalPosition()) - m_reference : m_anchoredPosition;
}

void RectTransform::Absorb() {
    if (!MovedDirectly()) return;
    m_written = Vec2(GetTransform().LocalPosition());
    m_anchoredPosition = m_written - m_reference;
}

// With adoptMove false the stored anchored position wins over whatever the transform holds, as
// SetAnchoredPosition and a first placement need.
void RectTransform::ApplySelf(bool adoptMove) {
    if (IsCanvasRoot()) {
        m_applied = true;  // the canvas places itself
        return;
    }
    const SceneObject* parent = Owner().Parent();
    const Rect outer = parent ? RectOf(*parent) : Rect{};
    Transform& t = GetTransform();
    if (LandscapeRect* turned = Owner().GetComponent<LandscapeRect>()) turned->Follow(*this);
    if (const SafeArea* safe = Owner().GetComponent<SafeArea>()) {
        // The safe area owns this rectangle's place: no offset, and extra size only to be scaled down into it.
        safe->Anchors(m_anchorMin, m_anchorMax);
        const Vec2 free = outer.Size() * (m_anchorMax - m_anchorMin);
        const Canvas* canvas = RootCanvas();
        const float k = safe->FitScale(free.y, canvas && canvas->Landscape());
        // With 960 units free and a fit height of 1920, k is 0.5 and the extra height is 960: the
        // rectangle is laid out 1920 tall and covers 960 once scaled. The width grows by the same
        // 1/k, so it still fills the free part.
        m_sizeDelta = free / k - free;
        m_pivot = {0.5f, 0.5f};
        m_anchoredPosition = {0, 0};
        adoptMove = false;
        if (t.LocalScale() != Vec3(k)) t.SetLocalScale(Vec3(k));
    }
    const Vec3 local = t.LocalPosition();
    const Vec2 current(local);
    const bool moved = adoptMove && MovedDirectly();
    // Measured from the reference of the last placement, so the offset carries over when the
    // anchors or the parent's rectangle have changed since.
    if (moved) m_anchoredPosition = current - m_reference;

    const Vec2 low = outer.Min() + outer.Size() * m_anchorMin;
    const Vec2 high = outer.Min() + outer.Size() * m_anchorMax;
    // For a parent running from x -540 to 540 with anchors 0.25 and 0.75, low is -270 and high
    // 270; pivot 0.5 puts the reference at 0, pivot 0 at -270.
    const Vec2 reference = low + (high - low) * m_pivot;
    // Keep a direct move exactly as it was written when nothing else changed.
    const Vec2 target = moved && reference == m_reference ? current : reference + m_anchoredPosition;
    // Recorded even when the transform already stands at the target, so that the next call can
    // tell a later move from this placement.
    m_reference = reference;
    m_written = target;
    m_applied = true;
    if (target != current) t.SetLocalPosition({target, local.z});
}

void RectTransform::ApplyTree(SceneObject& object) {
    for (const auto& child : object.Children()) {
        if (child->IsDestroyed()) continue;
        if (RectTransform* rt = child->GetComponent<RectTransform>()) rt->ApplySelf(true);
        // Descends through children without a RectTransform too, as rectangles may sit further
        // down.
        ApplyTree(*child);
    }
}

void RectTransform::Apply() {
    ApplySelf(true);
    ApplyTree(Owner());
}

void RectTransform::EnsureLaidOut() {
    if (Canvas* canvas = RootCanvas()) canvas->Layout();
    // Rectangles never placed yet (built inside an inactive branch) are placed from the top down.
    std::vector<RectTransform*> chain;
    for (SceneObject* o = &Owner(); o; o = o->Parent())
        if (RectTransform* rt = o->GetComponent<RectTransform>(); rt && !rt->m_applied) chain.push_back(rt);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->ApplySelf(false);
}

void RectTransform::SetAnchorMin(Vec2 v) {
    Absorb();
    m_anchorMin = v;
    Apply();
}

void RectTransform::SetAnchorMax(Vec2 v) {
    Absorb();
    m_anchorMax = v;
    Apply();
}

void RectTransform::SetPivot(Vec2 v) {
    Absorb();
    m_pivot = v;
    Apply();
}

// The anchored position does not enter GetRect, so the children's placements stay valid and only
// this object is written. No Absorb is needed, because v replaces any direct move.
void RectTransform::SetAnchoredPosition(Vec2 v) {
    m_anchoredPosition = v;
    ApplySelf(false);
}

void RectTransform::SetSizeDelta(Vec2 v) {
    Absorb();
    m_sizeDelta = v;
    Apply();
}

std::array<Vec3, 4> RectTransform::LocalCorners() const {
    const Rect r = GetRect();
    return {Vec3(r.x, r.y, 0), Vec3(r.x, r.y + r.height, 0), Vec3(r.x + r.width, r.y + r.height, 0),
            Vec3(r.x + r.width, r.y, 0)};
}

std::array<Vec3, 4> RectTransform::WorldCorners() {
    EnsureLaidOut();
    std::array<Vec3, 4> corners = LocalCorners();
    const Transform& t = GetTransform();
    for (Vec3& c : corners) c = t.TransformPoint(c);
    return corners;
}

std::array<Vec2, 4> RectTransform::ScreenCorners() {
    const std::array<Vec3, 4> world = WorldCorners();
    const Canvas* canvas = RootCanvas();
    std::array<Vec2, 4> out;
    for (size_t i = 0; i < 4; ++i) out[i] = canvas ? canvas->WorldToScreen(world[i]) : Vec2(world[i]);
    return out;
}

Rect RectTransform::ScreenRect() {
    const std::array<Vec2, 4> c = ScreenCorners();
    Vec2 low = c[0], high = c[0];
    for (const Vec2& p : c) {
        low = glm::min(low, p);
        high = glm::max(high, p);
    }
    return Rect::MinMax(low, high);
}

Vec2 RectTransform::ScreenCenter() {
    EnsureLaidOut();
    const Vec3 world = GetTransform().TransformPoint(Vec3(GetRect().Center(), 0));
    const Canvas* canvas = RootCanvas();
    return canvas ? canvas->WorldToScreen(world) : Vec2(world);
}

bool RectTransform::ContainsScreenPoint(Vec2 p) {
    const std::array<Vec2, 4> c = ScreenCorners();
    auto cross = [](Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; };
    float area = 0;
    // Sums to twice the signed area. The corners run clockwise from the lower left, so an upright
    // 100 by 100 square gives -20000; a mirrored one gives a positive sum.
    for (size_t i = 0; i < 4; ++i) area += cross(c[i], c[(i + 1) % 4]);
    // A rectangle scaled to nothing covers nothing.
    if (std::abs(area) < 1e-6f) return false;
    const float winding = area > 0 ? 1.0f : -1.0f;
    // The point must lie on the inner side of each edge, which also works for rotated rectangles.
    // A point exactly on an edge gives 0 and counts as inside.
    for (size_t i = 0; i < 4; ++i)
        if (cross(c[(i + 1) % 4] - c[i], p - c[i]) * winding < 0) return false;
    return true;
}

} // namespace mp
