// The sequence scheduler: resumes each started sequence when what it waits for has come.
#include "engine/coro/Sequence.h"

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/World.h"

#include <algorithm>

namespace mp {
namespace {
// Runs coroutines in steps. Start and the two per-frame runs hand an entry to Resume, which
// publishes its state and world in g_running and g_runningWorld; the awaitable the coroutine then
// reaches writes its handle and wake condition into that state. Ending or stopping only sets a
// flag, and Sweep frees the frames once m_depth is back at 0. The globals are unsynchronized, so
// resuming has to stay on one thread.
SequenceState* g_running = nullptr;
World* g_runningWorld = nullptr;
// Clock comparisons tolerate float drift, so a 1.5 s wait at 60 Hz ends on frame 90, not 91.
constexpr double kTimeEpsilon = 1e-6;

SequenceState& RunningOrDie() {
    // Awaiting outside a started sequence is a programming fault; fail loudly.
    if (!g_running) {
        Log::Error("a timed sequence waited without being started on a component");
        std::terminate();
    }
    return *g_running;
}
} // namespace

SequenceState* SequenceScheduler::Running() { return g_running; }

std::coroutine_handle<> Sequence::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    // A finished inner sequence hands control straight to the one awaiting it, within the same
    // resume() call. The outermost has no continuation, so it alone marks the state finished.
    if (auto next = h.promise().continuation) return next;
    if (g_running) g_running->finished = true;
    return std::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("timed sequence failed: ") + e.what());
    } catch (...) {
        Log::Error("timed sequence failed");
    }
    if (g_running) g_running->stopped = true;
}

void NextFrame::await_suspend(std::coroutine_handle<> h) const {
    SequenceState& s = RunningOrDie();
    s.resume = h;
    s.wait = WaitKind::NextFrame;
    // RunFrame asks for a later frame than this one, so a wait begun in Update of frame 7 is not
    // over in frame 7's RunFrame but in frame 8's.
    s.frameStarted = g_runningWorld->Time().frameCount;
}

void EndOfFrame::await_suspend(std::coroutine_handle<> h) const {
    SequenceState& s = RunningOrDie();
    s.resume = h;
    s.wait = WaitKind::EndOfFrame;
}

void Seconds::await_suspend(std::coroutine_handle<> h) const {
    SequenceState& s = RunningOrDie();
    s.resume = h;
    s.wait = WaitKind::ScaledTime;
    s.wakeAt = g_runningWorld->Time().time + seconds;
}

void RealSeconds::await_suspend(std::coroutine_handle<> h) const {
    SequenceState& s = RunningOrDie();
    s.resume = h;
    s.wait = WaitKind::RealTime;
    s.wakeAt = g_runningWorld->Time().unscaledTime + seconds;
}

SequenceScheduler::~SequenceScheduler() {
    for (auto& e : m_entries)
        if (e.root) e.root.destroy();
}

SequenceHandle SequenceScheduler::Start(Component& owner, Sequence sequence) {
    if (!sequence.Valid()) return {};
    Entry entry{Ref<Component>(&owner), &owner, sequence.Release(), std::make_shared<SequenceState>()};
    entry.state->resume = entry.root;
    // Taken before the move below, which empties entry.state.
    SequenceHandle handle(entry.state);
    m_entries.push_back(std::move(entry));
    // A started sequence runs at once up to its first wait.
    Resume(m_entries.back());
    return handle;
}

void SequenceScheduler::StopAll(const Component& owner) {
    for (auto& e : m_entries)
        if (e.ownerKey == &owner) e.state->stopped = true;
    // Inside a resume the caller may itself be one of the stopped sequences, and destroying a
    // coroutine while it executes is undefined behaviour, so a later sweep frees it.
    if (m_depth == 0) Sweep();
}

bool SequenceScheduler::OwnerGone(const Entry& e) const {
    const Component* c = e.owner.Get();
    // An inactive owner counts as gone: the runs then stop the sequence for good, so switching the
    // object back on does not continue it.
    return !c || c->IsDestroyed() || !c->Owner().ActiveInHierarchy();
}

void SequenceScheduler::Resume(Entry& entry) {
    // A running sequence may start another, which resumes inside this call; the outer one's state
    // must come back afterwards or its next wait would be recorded in the wrong place.
    SequenceState* previous = g_running;
    World* previousWorld = g_runningWorld;
    g_running = entry.state.get();
    g_runningWorld = &m_world;
    // Keep the state alive even if the entry vector reallocates while the sequence runs.
    std::shared_ptr<SequenceState> keep = entry.state;
    keep->wait = WaitKind::None;
    std::coroutine_handle<> h = keep->resume;
    ++m_depth;
    h.resume();
    --m_depth;
    g_running = previous;
    g_runningWorld = previousWorld;
}

void SequenceScheduler::RunFrame() {
    const Clock& clock = m_world.Time();
    ++m_depth;
    // Sequences started during the loop land past count and have already run to their first wait,
    // so they are first checked in a later run. Resume may grow the vector, which is why e is not
    // used after it.
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = m_entries[i];
        if (e.state->finished || e.state->stopped) continue;
        if (OwnerGone(e)) {
            e.state->stopped = true;
            continue;
        }
        bool due = false;
        switch (e.state->wait) {
        case WaitKind::NextFrame: due = e.state->frameStarted < clock.frameCount; break;
        case WaitKind::ScaledTime: due = clock.time + kTimeEpsilon >= e.state->wakeAt; break;
        case WaitKind::RealTime: due = clock.unscaledTime + kTimeEpsilon >= e.state->wakeAt; break;
        default: break;
        }
        if (due) Resume(m_entries[i]);
    }
    --m_depth;
    if (m_depth == 0) Sweep();
}

void SequenceScheduler::RunEndOfFrame() {
    ++m_depth;
    const size_t count = m_entries.size();
    for (size_t i = 0; i < count; ++i) {
        Entry& e = m_entries[i];
        if (e.state->finished || e.state->stopped || e.state->wait != WaitKind::EndOfFrame) continue;
        if (OwnerGone(e)) {
            e.state->stopped = true;
            continue;
        }
        Resume(m_entries[i]);
    }
    --m_depth;
    if (m_depth == 0) Sweep();
}

void SequenceScheduler::Sweep() {
    auto dead = [](Entry& e) {
        if (!e.state->finished && !e.state->stopped) return false;
        e.state->stopped = true;
        // Destroying the outermost frame also destroys the Sequence objects living in it, which
        // free the inner frames they own.
        e.root.destroy();
        return true;
    };
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), dead), m_entries.end());
}

} // namespace mp
