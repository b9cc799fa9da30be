// Per-frame work that only shows where it can be seen. Components that opt in (Component::SetUpdateCulling)
// sleep while they are farther than a reach from a focus (the main camera), and catch up on the frames they
// slept through when they come back (Component::CatchUp), so a long road costs only what is around the
// viewer. Distances are measured across the ground (x and z) on a grid of cells, from the place a component
// had when it first ran: culling suits things that stay where they were put, spinning or swinging there.
// Without a focus everything updates.
#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Object.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace mp {

class Component;
class SceneObject;
class World;

class UpdateCulling {
public:
    static constexpr float kCellSize = 16;

    explicit UpdateCulling(World& world) : m_world(world) {}

    // Components within `reach` of `focus` update; null focus or a reach of 0 or less: all of them do.
    void SetFocus(SceneObject* focus, float reach);
    SceneObject* Focus() const { return m_focus.Get(); }
    float Reach() const { return m_reach; }

    // Called by Component::SetUpdateCulling and when a culled component is destroyed.
    void Add(Component& component);
    void Remove(Component& component);

    // The Update phase of the culled components: after the others, in the order of their cells.
    void Run();

    size_t Count() const { return m_count; }
    // How many culled components updated in the last Run.
    size_t AwakeCount() const { return m_awakeCount; }
    bool IsAwake(const Component& component) const;

private:
    struct Member {
        Component* component = nullptr;  // null once removed, until the cell is compacted
        long caughtUpFrame = 0;           // the last frame it updated, or would have
        double caughtUpTime = 0;          // the scaled time at the end of that frame
    };
    struct Cell {
        int x = 0, z = 0;
        bool awake = true;
        bool holes = false;  // removed members wait to be compacted
        std::vector<Member> members;
    };

    static int64_t Key(int x, int z) { return (int64_t(x) << 32) ^ uint32_t(z); }
    void Place(Component& component);
    bool InReach(const Cell& cell) const;
    void Refocus();
    void SetAwake(Cell& cell, bool awake);
    void Compact(Cell& cell);
    // The frame a component is up to date with, and the scaled time at that frame's end: this one if it
    // updated in it already, else the one before.
    long UpToFrame(const Component& component) const;
    double UpToTime(const Component& component) const;

    World& m_world;
    Ref<SceneObject> m_focus;
    float m_reach = 0;
    bool m_hasFocus = false;
    int m_focusX = 0, m_focusZ = 0;
    bool m_refocus = true;
    std::vector<Cell> m_cells;
    // A long road has thousands of cells and a few near the focus: a frame walks only these.
    std::vector<uint32_t> m_awakeCells;  // ascending, so members update in cell order
    std::vector<uint32_t> m_holedCells;
    std::unordered_map<int64_t, uint32_t> m_cellIndex;
    std::vector<Component*> m_pending;  // added since the last Run; placed by where they stand then
    size_t m_count = 0;
    size_t m_awakeCount = 0;
};

} // namespace mp
