// Culled updates: a grid of cells across the ground, the cells near the focus awake, the rest asleep.
#include "engine/scene/UpdateCulling.h"

#include "engine/scene/Component.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace mp {
namespace {
// Keeps culled components in a grid and updates only those in cells near the focus. Add puts a
// component in a pending list, and the next Run places it by its position, refreshes which cells
// are awake if the focus changed cell, then walks the awake ones. A cell that wakes gives its
// members a single CatchUp for what they slept through. Each component stores its own cell and
// slot, and Remove only empties the slot, so loops over members keep valid indexes until the next
// Run compacts.
constexpr int32_t kNoCell = -1;
constexpr int32_t kPendingCell = -2;

// Far or broken coordinates (infinite, NaN) share the outermost cells, so cell arithmetic cannot overflow.
int CellOf(float coordinate) {
    constexpr float kLimit = 1e7f;
    // NaN is replaced first because clamp would pass it through, and converting it to int is
    // undefined. The limit gives cell numbers of at most 625000 either way, so the difference of
    // two fits an int easily.
    const float c = std::isnan(coordinate) ? kLimit : std::clamp(coordinate, -kLimit, kLimit);
    // Floor rather than truncation: -0.5 belongs to cell -1 and 0.5 to cell 0, where a plain cast
    // would put both in cell 0.
    return static_cast<int>(std::floor(c / UpdateCulling::kCellSize));
}
} // namespace

void UpdateCulling::SetFocus(SceneObject* focus, float reach) {
    m_focus = Ref<SceneObject>(focus);
    m_reach = reach;
    // Makes the next Run judge all cells again even if the focus stands in the same cell, as when
    // only the reach changed.
    m_refocus = true;
}

void UpdateCulling::Add(Component& c) {
    if (c.m_cullCell != kNoCell) return;
    c.m_cullCell = kPendingCell;
    m_pending.push_back(&c);
    ++m_count;
}

void UpdateCulling::Remove(Component& c) {
    if (c.m_cullCell == kNoCell) return;
    if (c.m_cullCell == kPendingCell) {
        std::replace(m_pending.begin(), m_pending.end(), &c, static_cast<Component*>(nullptr));
    } else {
        Cell& cell = m_cells[c.m_cullCell];
        cell.members[c.m_cullIndex].component = nullptr;
        // Only the first hole queues the cell, so it is listed once however many members leave
        // before the next Run.
        if (!cell.holes) m_holedCells.push_back(static_cast<uint32_t>(c.m_cullCell));
        cell.holes = true;
    }
    c.m_cullCell = kNoCell;
    --m_count;
}

bool UpdateCulling::IsAwake(const Component& c) const {
    if (c.m_cullCell == kNoCell) return false;
    return c.m_cullCell == kPendingCell || m_cells[c.m_cullCell].awake;
}

long UpdateCulling::UpToFrame(const Component& c) const {
    const long frame = m_world.Time().frameCount;
    return c.m_updatedFrame == frame ? frame : frame - 1;
}

double UpdateCulling::UpToTime(const Component& c) const {
    const Clock& clock = m_world.Time();
    return c.m_updatedFrame == clock.frameCount ? clock.time : clock.time - clock.deltaTime;
}

bool UpdateCulling::InReach(const Cell& cell) const {
    if (!m_hasFocus) return true;
    // Nearest gap between the focus's cell and this one, so the answer holds wherever in its cell the focus is.
    auto gap = [](int a, int b) { return std::max(0, std::abs(a - b) - 1) * kCellSize; };
    // Cells 3 and 5 have one whole cell between them, a gap of 16; the same or a neighbouring cell
    // gives 0 and is in reach.
    const float dx = gap(cell.x, m_focusX), dz = gap(cell.z, m_focusZ);
    return dx * dx + dz * dz <= m_reach * m_reach;
}

void UpdateCulling::Place(Component& c) {
    const Vec3 p = c.GetTransform().Position();
    const int x = CellOf(p.x), z = CellOf(p.z);
    // A known key keeps its index and a new one gets the next. Cells are not erased, so stored
    // indexes stay valid.
    auto [it, created] = m_cellIndex.emplace(Key(x, z), static_cast<uint32_t>(m_cells.size()));
    if (created) {
        Cell cell;
        cell.x = x;
        cell.z = z;
        cell.awake = InReach(cell);
        if (cell.awake) m_awakeCells.push_back(it->second);  // the newest cell has the highest index
        m_cells.push_back(std::move(cell));
    }
    Cell& cell = m_cells[it->second];
    c.m_cullCell = static_cast<int32_t>(it->second);
    c.m_cullIndex = static_cast<int32_t>(cell.members.size());
    cell.members.push_back({&c, UpToFrame(c), UpToTime(c)});
}

void UpdateCulling::SetAwake(Cell& cell, bool awake) {
    if (cell.awake == awake) return;
    cell.awake = awake;
    // Index loop: a catch-up may add culled components (they wait in the pending list) or remove some.
    for (size_t i = 0; i < cell.members.size(); ++i) {
        Member& m = cell.members[i];
        Component* c = m.component;
        if (!c) continue;
        if (!awake) {
            m.caughtUpFrame = UpToFrame(*c);
            m.caughtUpTime = UpToTime(*c);
            continue;
        }
        // Put to sleep in frame 100 before updating, a member is marked 99. Woken in frame 110 it
        // is up to 109, so it catches up on 10 frames, and Run then updates it for frame 110
        // itself.
        const long frames = UpToFrame(*c) - m.caughtUpFrame;
        const double seconds = UpToTime(*c) - m.caughtUpTime;
        if (frames > 0 && c->m_started && !c->m_destroyed && c->IsActiveAndEnabled())
            c->CatchUp(static_cast<int>(frames), static_cast<float>(seconds));
    }
}

void UpdateCulling::Refocus() {
    for (Cell& cell : m_cells) SetAwake(cell, InReach(cell));
    m_awakeCells.clear();
    for (uint32_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].awake) m_awakeCells.push_back(i);
}

void UpdateCulling::Compact(Cell& cell) {
    auto& members = cell.members;
    members.erase(std::remove_if(members.begin(), members.end(), [](const Member& m) { return !m.component; }),
                  members.end());
    // Closing the holes shifts later members down; with a stale index, Remove would empty another
    // component's slot.
    for (size_t i = 0; i < members.size(); ++i) members[i].component->m_cullIndex = static_cast<int32_t>(i);
    cell.holes = false;
}

void UpdateCulling::Run() {
    for (uint32_t index : m_holedCells) Compact(m_cells[index]);
    m_holedCells.clear();
    auto pending = std::move(m_pending);
    m_pending.clear();
    for (Component* c : pending)
        if (c) Place(*c);

    SceneObject* focus = m_focus.Get();
    const bool hasFocus = focus && m_reach > 0;
    if (hasFocus) {
        const Vec3 p = focus->GetTransform().Position();
        const int x = CellOf(p.x), z = CellOf(p.z);
        if (m_refocus || !m_hasFocus || x != m_focusX || z != m_focusZ) {
            m_hasFocus = true;
            m_focusX = x;
            m_focusZ = z;
            Refocus();
        }
    } else if (m_hasFocus || m_refocus) {
        // Cleared before Refocus, because InReach accepts every cell only while there is no focus.
        m_hasFocus = false;
        Refocus();  // everything wakes
    }
    m_refocus = false;

    m_awakeCount = 0;
    const long frame = m_world.Time().frameCount;
    for (uint32_t index : m_awakeCells) {
        Cell& cell = m_cells[index];
        // Nothing joins a cell while this runs (additions wait for the next Run), so the count holds.
        const size_t count = cell.members.size();
        for (size_t i = 0; i < count; ++i) {
            if (i + 2 * kPrefetchAhead < count) __builtin_prefetch(cell.members[i + 2 * kPrefetchAhead].component);
            if (i + kPrefetchAhead < count)
                if (const Component* ahead = cell.members[i + kPrefetchAhead].component) PrefetchForUpdate(*ahead);
            Component* c = cell.members[i].component;
            if (!c || !c->m_started || c->m_destroyed || !c->IsActiveAndEnabled()) continue;
            ++m_awakeCount;
            if (c->m_updatedFrame == frame) continue;  // it ran before it was culled this frame
            c->m_updatedFrame = frame;
            c->Update();
        }
    }
}

} // namespace mp
