// Pointer presses on the interface: each frame, at the start of the update phase, the primary pointer
// goes to the topmost widget under it. A press goes down on a widget; it is a click when it comes up
// over the same widget. Also the queries the game and the script runner ask (is the pointer over the
// interface? where is the widget of this name?) and the canvases in draw order for the renderer.
#pragma once
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

// Topmost: canvases drawn later (see SortedCanvases), then later in the hierarchy within a canvas
// (children over their parent, later siblings over earlier ones). A press lands on the topmost graphic
// that is a raycast target under the point; the widget that acts is the first enabled Selectable on that
// graphic's object or above it. A graphic with no selectable above it, or one that is not interactable,
// takes the press and does nothing, so nothing under it gets it.
class UiEventSystem : public WorldSystem {
public:
    explicit UiEventSystem(World& world) : m_world(world) {}

    void BeforeUpdate() override { Process(); }
    // The frame's work: lays the canvases out, then dispatches the pointer's down, drag and up.
    void Process();
    void LayoutAll();

    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    // Outermost enabled canvases on active objects in draw order: camera canvases by their camera's
    // depth, then overlays; within those by sortingOrder, ties in hierarchy order.
    std::vector<Canvas*> SortedCanvases() const;

    // Raycast targets under a screen point, topmost first.
    std::vector<Graphic*> RaycastAll(Vec2 screen) const;
    Graphic* Raycast(Vec2 screen) const;
    // The selectable a press at this point would reach (null if it lands on a plain graphic or nothing).
    Selectable* SelectableAt(Vec2 screen) const;

    // Whether the pointer's position now is over a raycast target of the interface.
    bool PointerOverWidget() const;
    // Whether the latest pointer-down landed on the interface (so it steers nothing in the scene).
    bool LastDownOnWidget() const { return m_lastDownOnWidget; }
    // The widget a press is held on, or null.
    Selectable* Pressed() const { return m_pressed.Get(); }

    // The screen centre (pixels) of the rectangle of the object with this name, hidden or not; prefers an
    // object active in the hierarchy when several share the name. None if no such object has a rectangle.
    std::optional<Vec2> PressPoint(std::string_view name) const;
    // The names of the objects that carry a control (button, toggle, slider), sorted, each once.
    std::vector<std::string> ControlNames() const;

private:
    std::vector<Graphic*> Hits(Vec2 screen, bool topmostOnly) const;
    static Selectable* HandlerOf(const Graphic& graphic);
    void Down(Vec2 screen);
    void Up(Vec2 screen);

    World& m_world;
    std::vector<Ref<Canvas>> m_canvases;
    Ref<Selectable> m_pressed;
    bool m_lastDownOnWidget = false;
};

} // namespace mp
