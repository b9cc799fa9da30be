// Pointer dispatch to the topmost widget, canvas order, and the pointer queries.
#include "engine/ui/UiEventSystem.h"

#include <algorithm>
#include <tuple>

namespace mp {
namespace {
// Indices from the world's roots down to the object, for hierarchy order.
std::vector<size_t> HierarchyPath(const World& world, const SceneObject& object) {
    // Climbs from the object to its root, noting the index among siblings at each level, then
    // reverses the list. The second child of the first root gives {0, 1}. Compared element by
    // element, a parent's path sorts before those of its children.
    std::vector<size_t> path;
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        const auto& siblings = o->Parent() ? o->Parent()->Children() : world.Roots();
        const auto it = std::find_if(siblings.begin(), siblings.end(), [o](const auto& p) { return p.get() == o; });
        path.push_back(static_cast<size_t>(it - siblings.begin()));
    }
    std::reverse(path.begin(), path.end());
    return path;
}
} // namespace

void UiEventSystem::AddCanvas(Canvas& canvas) {
    // Removing first keeps a canvas from being listed twice when it is added again.
    RemoveCanvas(canvas);
    m_canvases.emplace_back(&canvas);
}

void UiEventSystem::RemoveCanvas(Canvas& canvas) {
    // Handles whose canvas is gone are swept out along with the one asked for.
    std::erase_if(m_canvases, [&](const Ref<Canvas>& r) { return !r || r.Get() == &canvas; });
}

std::vector<Canvas*> UiEventSystem::SortedCanvases() const {
    struct Entry {
        Canvas* canvas;
        bool overlay;
        float cameraDepth;
        std::vector<size_t> path;
    };
    std::vector<Entry> entries;
    for (const auto& r : m_canvases) {
        Canvas* c = r.Get();
        if (!c || !c->IsActiveAndEnabled() || !c->IsRoot()) continue;
        const Camera* camera = c->EventCamera();
        entries.push_back({c, camera == nullptr, camera ? camera->depth : 0.0f, HierarchyPath(m_world, c->Owner())});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // False sorts before true, so canvases with a camera precede overlays. Overlays all carry
        // depth 0, which leaves sortingOrder and then the path to decide between them.
        return std::tie(a.overlay, a.cameraDepth, a.canvas->sortingOrder, a.path) <
               std::tie(b.overlay, b.cameraDepth, b.canvas->sortingOrder, b.path);
    });
    std::vector<Canvas*> out;
    for (const Entry& e : entries) out.push_back(e.canvas);
    return out;
}

void UiEventSystem::LayoutAll() {
    for (Canvas* c : SortedCanvases()) c->Layout();
}

std::vector<Graphic*> UiEventSystem::Hits(Vec2 screen, bool topmostOnly) const {
    std::vector<Graphic*> hits;
    const std::vector<Canvas*> canvases = SortedCanvases();
    // Canvases and their graphics are both walked backwards, because the last one drawn lies on
    // top; the first hit is therefore the topmost.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        const std::vector<Graphic*> graphics = (*c)->Graphics();
        for (auto g = graphics.rbegin(); g != graphics.rend(); ++g) {
            if (!(*g)->HitBy(screen)) continue;
            hits.push_back(*g);
            if (topmostOnly) return hits;
        }
    }
    return hits;
}

std::vector<Graphic*> UiEventSystem::RaycastAll(Vec2 screen) const { return Hits(screen, false); }

Graphic* UiEventSystem::Raycast(Vec2 screen) const {
    const std::vector<Graphic*> hits = Hits(screen, true);
    return hits.empty() ? nullptr : hits.front();
}

Selectable* UiEventSystem::HandlerOf(const Graphic& graphic) {
    // A disabled Selectable is passed over, so one further up may take the press. An enabled one
    // that is not interactable is still returned, and Down then stops there instead of looking
    // higher.
    for (const SceneObject* o = &graphic.Owner(); o; o = o->Parent())
        for (const auto& c : o->Components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && s->IsActiveAndEnabled()) return s;
    return nullptr;
}

Selectable* UiEventSystem::SelectableAt(Vec2 screen) const {
    const Graphic* hit = Raycast(screen);
    return hit ? HandlerOf(*hit) : nullptr;
}

bool UiEventSystem::PointerOverWidget() const { return Raycast(m_world.Input().position) != nullptr; }

void UiEventSystem::Process() {
    // Layout comes first so that the hit tests below use this frame's rectangles.
    LayoutAll();
    const Pointer pointer = m_world.Input();
    // The frame of the press sends no drag; dragging starts with the next frame in which the
    // pointer is held.
    if (pointer.down) {
        Down(pointer.position);
    } else if (pointer.held) {
        if (Selectable* s = m_pressed.Get(); s && s->IsInteractable()) s->OnDrag(pointer.position);
    }
    // A tap may go down and up within one frame.
    if (pointer.up) Up(pointer.position);
}

void UiEventSystem::Down(Vec2 screen) {
    // A press whose release was never seen ends here.
    if (Selectable* stale = m_pressed.Get()) stale->OnPointerUp(screen);
    m_pressed.Reset();
    const Graphic* hit = Raycast(screen);
    // Recorded before a handler is looked for, so a press on a plain graphic counts as landing on
    // the interface too.
    m_lastDownOnWidget = hit != nullptr;
    Selectable* target = hit ? HandlerOf(*hit) : nullptr;
    if (!target || !target->IsInteractable()) return;
    // Set before the hook runs, so code called from OnPointerDown, such as a slider's listeners,
    // already finds the widget in Pressed().
    m_pressed = Ref<Selectable>(target);
    target->OnPointerDown(screen);
}

void UiEventSystem::Up(Vec2 screen) {
    // The handle is copied and the member cleared before any callback, so Pressed() is null during
    // OnPointerUp and OnClick. The copy is a Ref, which can be asked again after the release hook
    // has run.
    const Ref<Selectable> pressed = m_pressed;
    m_pressed.Reset();
    if (Selectable* s = pressed.Get()) s->OnPointerUp(screen);
    Selectable* s = pressed.Get();  // the release may have destroyed it
    if (!s || !s->IsInteractable()) return;
    // The hit test is repeated at the release point: a press that ends off the widget gives no
    // click, while one that leaves and returns still does.
    if (SelectableAt(screen) == s) s->OnClick();
}

std::optional<Vec2> UiEventSystem::PressPoint(std::string_view name) const {
    RectTransform* fallback = nullptr;
    RectTransform* found = nullptr;
    // The lambda receives itself as a parameter in order to recurse. The first active match ends
    // the whole search; an inactive match is only remembered, and the first of those is used if no
    // active one turns up.
    auto visit = [&](auto& self, const SceneObject& o) -> void {
        if (found || o.IsDestroyed()) return;
        if (o.Name() == name)
            if (RectTransform* rt = o.GetComponent<RectTransform>()) {
                if (o.ActiveInHierarchy()) {
                    found = rt;
                    return;
                }
                if (!fallback) fallback = rt;
            }
        for (const auto& child : o.Children()) self(self, *child);
    };
    for (const auto& root : m_world.Roots()) visit(visit, *root);
    RectTransform* rt = found ? found : fallback;
    if (!rt) return std::nullopt;
    return rt->ScreenCenter();
}

std::vector<std::string> UiEventSystem::ControlNames() const {
    std::vector<std::string> names;
    auto visit = [&](auto& self, const SceneObject& o) -> void {
        if (o.IsDestroyed()) return;
        if (o.GetComponent<Selectable>()) names.push_back(o.Name());
        for (const auto& child : o.Children()) self(self, *child);
    };
    for (const auto& root : m_world.Roots()) visit(visit, *root);
    // std::unique drops only adjacent duplicates, so the names must be sorted first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

} // namespace mp
