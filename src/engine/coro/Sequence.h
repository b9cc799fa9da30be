// Timed sequences: C++20 coroutines started on a component that wait for the next frame, the end of the
// frame, scaled seconds or real seconds, and may await other sequences.
#pragma once
#include "engine/scene/Object.h"

#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

namespace mp {

class Component;
class World;

enum class WaitKind { None, NextFrame, EndOfFrame, ScaledTime, RealTime };

// What the running sequence is waiting for, kept by the scheduler for the outermost sequence.
struct SequenceState {
    std::coroutine_handle<> resume;  // innermost coroutine to resume
    WaitKind wait = WaitKind::None;
    double wakeAt = 0;               // on the scaled or real clock
    long frameStarted = 0;           // frame in which the wait began
    bool finished = false;
    bool stopped = false;
};

class Sequence {
public:
    struct promise_type {
        std::coroutine_handle<> continuation;
        Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : m_handle(h) {}
    Sequence(Sequence&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Sequence& operator=(Sequence&& other) noexcept {
        if (this != &other) {
            if (m_handle) m_handle.destroy();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    ~Sequence() {
        if (m_handle) m_handle.destroy();
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    bool Valid() const { return static_cast<bool>(m_handle); }
    Handle Release() { return std::exchange(m_handle, {}); }

    // Awaiting a sequence runs it to its end inside the awaiting one.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> awaiting) noexcept {
        m_handle.promise().continuation = awaiting;
        return m_handle;
    }
    void await_resume() const noexcept {}

private:
    Handle m_handle;
};

// Awaitables.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
// Waits scaled game time: stretches when the time scale drops.
struct Seconds {
    float seconds;
    explicit Seconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};
// Waits real time, whatever the time scale.
struct RealSeconds {
    float seconds;
    explicit RealSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) const;
    void await_resume() const noexcept {}
};

// Lets the starter stop one sequence later; harmless after the sequence has ended.
class SequenceHandle {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::weak_ptr<SequenceState> state) : m_state(std::move(state)) {}
    bool Running() const {
        auto s = m_state.lock();
        return s && !s->finished && !s->stopped;
    }
    void Stop() {
        if (auto s = m_state.lock()) s->stopped = true;
    }

private:
    std::weak_ptr<SequenceState> m_state;
};

// Runs every started sequence at its place in the frame, in start order.
class SequenceScheduler {
public:
    explicit SequenceScheduler(World& world) : m_world(world) {}
    ~SequenceScheduler();

    SequenceHandle Start(Component& owner, Sequence sequence);
    void StopAll(const Component& owner);
    // After Update: sequences waiting for the next frame or for their time.
    void RunFrame();
    // After rendering.
    void RunEndOfFrame();
    size_t Count() const { return m_entries.size(); }

    // The sequence being resumed; the awaitables record their wait in it.
    static SequenceState* Running();

private:
    struct Entry {
        Ref<Component> owner;
        const Component* ownerKey;
        Sequence::Handle root;
        std::shared_ptr<SequenceState> state;
    };
    void Resume(Entry& entry);
    bool OwnerGone(const Entry& entry) const;
    void Sweep();

    World& m_world;
    std::vector<Entry> m_entries;
    int m_depth = 0;  // inside a resume or a run: frames are freed only outside
};

} // namespace mp
