// One tween (a value driven from its start to an end over time through a getter and a setter, with
// easing, delay, loops and callbacks) and TweenHandle, the handle that reads as inactive once it ended.
//
// Tweens are made by the TweenManager (TweenManager.h) or the shortcuts (TweenShortcuts.h) and belong to
// the manager. The `Tween&` they return is for configuring the tween right away, in one statement:
//     DOLocalMoveY(coin, y + 3.5f, 0.5f).SetEase(Ease::OutCubic).OnComplete([&] { ... });
// A finished or killed tween goes back to the manager's pool and its memory is reused for a later tween,
// so never keep a `Tween&` or `Tween*` past the current frame; keep a TweenHandle instead.
#pragma once
#include "engine/core/Math.h"
#include "engine/scene/Object.h"
#include "engine/tween/Ease.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace mp {

class TweenManager;

// How a tween repeats: from the start again, back and forth, or onward by its change each loop.
enum class LoopType { Restart, Yoyo, Incremental };

// The value types a tween can drive.
template <class T>
concept TweenValue = std::same_as<T, float> || std::same_as<T, Vec2> || std::same_as<T, Vec3> ||
                     std::same_as<T, Color> || std::same_as<T, Quat>;

namespace detail {
template <class T>
struct TweenAccessor {
    std::function<T()> get;
    std::function<void(T)> set;
};
// Every tween value lives in four floats; a quaternion as (x, y, z, w).
inline Vec4 PackTweenValue(float v) { return {v, 0, 0, 0}; }
inline Vec4 PackTweenValue(const Vec2& v) { return {v.x, v.y, 0, 0}; }
inline Vec4 PackTweenValue(const Vec3& v) { return {v.x, v.y, v.z, 0}; }
inline Vec4 PackTweenValue(const Color& c) { return {c.r, c.g, c.b, c.a}; }
inline Vec4 PackTweenValue(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
template <class T>
T UnpackTweenValue(const Vec4& v) {
    if constexpr (std::same_as<T, float>) return v.x;
    else if constexpr (std::same_as<T, Vec2>) return Vec2(v.x, v.y);
    else if constexpr (std::same_as<T, Vec3>) return Vec3(v.x, v.y, v.z);
    else if constexpr (std::same_as<T, Color>) return Color(v.x, v.y, v.z, v.w);
    else return Quat(v.w, v.x, v.y, v.z);
}
} // namespace detail

class Tween {
public:
    ~Tween();
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // ---- settings (chainable) ----
    // Easing curve; the default is the manager's (out-quad unless changed).
    Tween& SetEase(Ease ease);
    // A custom curve: eased fraction from the time fraction 0..1.
    Tween& SetEase(std::function<float(float)> curve);
    // Seconds to wait before starting; the start value is read when the delay is over.
    Tween& SetDelay(float seconds);
    // Number of runs (1 = once; -1 = forever) and how each run follows the last.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    // true: runs on real time (unaffected by the time scale); false (default): on scaled game time.
    Tween& SetUpdate(bool ignoreTimeScale);
    // The end value is an offset from the start value (a rotation applied after the start rotation).
    Tween& SetRelative(bool relative = true);
    // true (default): the tween is killed and recycled when it completes. false: it stays, complete, so
    // Restart can replay it; kill it yourself.
    Tween& SetAutoKill(bool autoKill = true);
    // A name for the *ById calls of the manager.
    Tween& SetId(std::string id);
    // Ties the tween to an owner (the component whose callbacks it runs): once the owner is destroyed
    // the tween ends silently at its next step, with no callback.
    Tween& SetLink(const Object& owner);
    // Speed factor of this tween's own clock (1 = normal).
    Tween& SetTimeScale(float scale);
    // Rounds every component of the value to whole numbers (not for rotations).
    Tween& SetSnapping(bool snapping = true);
    // Turns the tween around: it runs from its end value (absolute, or current + end if isRelative) to the
    // current value, and moves the target to the from value at once. Call it last.
    Tween& From(bool isRelative = false);
    // Runs from `fromValue` (of the tween's own value type) instead of the value at start; moves the
    // target there at once when setImmediately.
    template <TweenValue T>
    Tween& From(T fromValue, bool setImmediately = true);

    // ---- callbacks (one of each; a later call replaces the earlier one) ----
    Tween& OnStart(std::function<void()> callback);         // when the delay is over, before the first change
    Tween& OnUpdate(std::function<void()> callback);        // after every change of the value
    Tween& OnStepComplete(std::function<void()> callback);  // at the end of every loop
    Tween& OnComplete(std::function<void()> callback);      // at the end of the last loop, or on Complete()

    // ---- control ----
    void Pause();
    void Play();
    void TogglePause();
    // From the start again (and its delay again when includeDelay), playing.
    void Restart(bool includeDelay = true);
    // Jumps to the end value and runs OnUpdate and OnComplete. Does nothing on a tween that loops forever
    // (it has no end) or that already completed.
    void Complete();
    // Ends the tween now, without callbacks unless `complete` (which completes it first).
    void Kill(bool complete = false);

    // ---- state ----
    bool IsActive() const { return m_alive; }  // not killed yet
    bool IsPlaying() const { return m_alive && m_playing && !m_complete; }
    bool IsComplete() const { return m_complete; }
    bool IsStarted() const { return m_started; }  // its delay is over
    // Seconds played (not counting the delay), over all loops or within the current one.
    float Elapsed(bool includeLoops = true) const;
    // Length of one loop, or of all loops (infinity when looping forever).
    float Duration(bool includeLoops = true) const;
    float Delay() const { return m_delay; }
    int Loops() const { return m_loops; }
    int CompletedLoops() const { return m_completedLoops; }
    const std::string& Id() const { return m_id; }
    bool IgnoresTimeScale() const { return m_unscaled; }
    // The target it was made for; null for a target-less tween or once the target is destroyed.
    Object* Target() const { return m_targetLife ? m_targetLife->target : nullptr; }

private:
    friend class TweenManager;
    friend class TweenHandle;
    friend struct TweenInternals;
    enum class Kind : uint8_t { None, Float, Vec2, Vec3, Color, Quat };
    using Access = std::variant<std::monostate, detail::TweenAccessor<float>, detail::TweenAccessor<Vec2>,
                                detail::TweenAccessor<Vec3>, detail::TweenAccessor<Color>, detail::TweenAccessor<Quat>>;

    Tween() = default;
    template <TweenValue T>
    static constexpr Kind KindOf() {
        if constexpr (std::same_as<T, float>) return Kind::Float;
        else if constexpr (std::same_as<T, Vec2>) return Kind::Vec2;
        else if constexpr (std::same_as<T, Vec3>) return Kind::Vec3;
        else if constexpr (std::same_as<T, Color>) return Kind::Color;
        else return Kind::Quat;
    }
    template <TweenValue T>
    void Bind(std::function<T()> get, std::function<void(T)> set, const T& endValue) {
        m_kind = KindOf<T>();
        m_access.emplace<detail::TweenAccessor<T>>(detail::TweenAccessor<T>{std::move(get), std::move(set)});
        m_end = detail::PackTweenValue(endValue);
    }
    void Clear();  // back to a blank tween, releasing callbacks and the target
    bool TargetGone() const { return m_hasTarget && !m_targetLife->target; }
    bool OwnerGone() const { return m_ownerLife && !m_ownerLife->target; }
    // Ends here if its owner or its target has gone; true when it did.
    bool EndIfOrphaned();
    void Step(float dt);      // one frame, called by the manager inside its guard
    void Startup();           // end of the delay: reads the start value, fires OnStart
    void CompleteNow();
    void RestartNow(bool includeDelay);
    void FromNow(bool isRelative);
    void FromValue(Kind kind, const Vec4& value, bool setImmediately);
    float EaseAt(float t) const;
    Vec4 Get() const;
    void Set(Vec4 value);
    void ApplyAt(float forwardFraction);  // the value at a point of the current loop (0..1 in play direction)
    void ApplyFinal();
    Vec4 Relative(const Vec4& base, const Vec4& offset) const;
    Vec4 Change(const Vec4& from, const Vec4& to) const;
    Vec4 Interpolate(const Vec4& a, const Vec4& b, float e) const;
    Vec3 PathOffset(float time) const;
    void Fire(std::function<void()>& callback);

    TweenManager* m_manager = nullptr;
    uint32_t m_slot = 0;
    uint32_t m_version = 0;  // bumped by Kill, Complete and Restart, so a running step sees it was overtaken
    Kind m_kind = Kind::None;
    Access m_access;
    std::shared_ptr<LifeToken> m_targetLife;
    bool m_hasTarget = false;
    std::shared_ptr<LifeToken> m_ownerLife;  // set by SetLink

    bool m_alive = false;
    bool m_playing = true;
    bool m_started = false;
    bool m_complete = false;
    bool m_relative = false;
    bool m_hasFixedStart = false;
    bool m_autoKill = true;
    bool m_unscaled = false;
    bool m_snapping = false;
    bool m_path = false;  // punch and shake: offsets along way points instead of start-to-end

    Vec4 m_start{0}, m_end{0}, m_change{0}, m_loopBase{0}, m_fixedStart{0};
    Vec3 m_startEuler{0};
    std::vector<Vec3> m_points;     // path offsets, the last one zero
    std::vector<float> m_segments;  // seconds from one way point to the next (from zero to the first)

    float m_duration = 0;
    float m_delay = 0;
    float m_elapsedDelay = 0;
    float m_position = 0;  // seconds into the current loop
    float m_timeScale = 1;
    int m_loops = 1;
    int m_completedLoops = 0;
    LoopType m_loopType = LoopType::Restart;
    Ease m_ease = Ease::OutQuad;
    std::function<float(float)> m_customEase;
    std::string m_id;
    std::function<void()> m_onStart, m_onUpdate, m_onStepComplete, m_onComplete;
    std::function<void(Tween&)> m_onStartup;  // shortcuts that work out their end when the tween starts
};

template <TweenValue T>
Tween& Tween::From(T fromValue, bool setImmediately) {
    FromValue(KindOf<T>(), detail::PackTweenValue(fromValue), setImmediately);
    return *this;
}

// Shared by the manager and its handles; cleared when the manager goes, so late handles read inactive.
struct TweenPoolAnchor {
    TweenManager* manager = nullptr;
};

// Names one tween across frames. Reads as inactive (Get() null) once that tween completed and was
// killed, was killed, or its memory went to a new tween; and after the world is gone. The control calls
// do nothing then. Copy it freely.
//     TweenHandle m_arrow;                                                  // a field
//     if (!m_arrow.IsActive()) m_arrow = DOLocalMoveX(arrow, -180, 1).SetLoops(-1, LoopType::Yoyo);
//     m_arrow.Play();
class TweenHandle {
public:
    TweenHandle() = default;
    TweenHandle(Tween& tween);  // implicit: `TweenHandle h = DOMove(...).SetLoops(-1);`

    // The tween while it lives, else null. Use the pointer within the statement; ask again next frame.
    Tween* Get() const;
    bool IsActive() const { return Get() != nullptr; }
    bool IsPlaying() const;
    explicit operator bool() const { return IsActive(); }

    void Pause() const;
    void Play() const;
    void Restart(bool includeDelay = true) const;
    void Complete() const;
    void Kill(bool complete = false) const;
    // Forgets the tween (the tween itself goes on).
    void Reset();

    // Same tween (two inactive handles are equal).
    bool operator==(const TweenHandle& other) const { return Get() == other.Get(); }

private:
    std::shared_ptr<TweenPoolAnchor> m_anchor;
    uint32_t m_slot = 0;
    uint32_t m_generation = 0;
};

} // namespace mp
