// The tween manager: the world system that owns, runs and recycles every tween of a world, and the
// generic ways to make one (a value reached through a getter and a setter) and to stop them by target.
//
// Start-up, as the game does it:   Tweens(world).Init(/*recycle=*/true, /*safeMode=*/true);
//
// Frame: the world calls AfterSequences() once per frame (after the timed sequences, before PostUpdate).
// Scaled tweens advance by the scaled frame time, unscaled ones (SetUpdate(true)) by the real frame time,
// in creation order. A tween made during this phase (in a callback) first moves in the next frame.
// Callbacks may make, kill or complete tweens, including the one running.
//
// Targets: every tween names a target object (a SceneObject for the transform shortcuts, the widget
// component for widget tweens). The getter and setter are called only while the target lives, so they
// may capture it by reference. A tween whose target was destroyed ends at its next update without
// calling anything (safe mode) or with a warning (safe mode off). KillAll / CompleteAll / PauseAll /
// PlayAll / IsTweening reach the tweens of one target.
//
// Safe mode (on by default): an exception thrown by a getter, setter or callback is caught, logged
// once as an error naming the tween, and the tween is killed; the frame goes on. Off: it propagates.
// Recycling (off by default, as in other tween libraries; the game turns it on): finished tweens keep
// their memory in a pool for the next tween. Either way, hold a TweenHandle, never a Tween*, across frames.
//
// Widget tweens are three-line helpers on To(), with the widget as the target, e.g. in the UI code:
//     inline Tween& DOFade(Image& image, float alpha, float duration) {
//         return Tweens(image.GetWorld()).To<float>(image, [&image] { return image.color.a; },
//                                                   [&image](float a) { image.color.a = a; }, alpha, duration);
//     }
// (DOColor: To<Color> on image.color; slider value: To<float> on slider.value; anchored x: To<float>
// reading rect.anchoredPosition.x and writing only x back.) DOKill(image) then stops them.
#pragma once
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace mp {

// How much the library writes to the engine log. Errors (a callback that threw) are always written.
enum class TweenLogBehaviour {
    ErrorsOnly,
    Default,  // errors and warnings (misuse, a destroyed target with safe mode off); the library's default
    Verbose,  // also a debug line for each tween that ended because its target was destroyed
};

class TweenManager : public WorldSystem {
public:
    explicit TweenManager(World& world);
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // The library's set-up: recycling of finished tweens, safe mode, logging.
    void Init(bool recycle, bool safeMode, TweenLogBehaviour log = TweenLogBehaviour::Default);
    bool Recycling() const { return m_recycle; }
    bool SafeMode() const { return m_safeMode; }
    TweenLogBehaviour LogBehaviour() const { return m_log; }
    // Easing and auto-kill of tweens made from now on.
    void SetDefaultEase(Ease ease) { m_defaultEase = ease; }
    Ease DefaultEase() const { return m_defaultEase; }
    void SetDefaultAutoKill(bool autoKill) { m_defaultAutoKill = autoKill; }

    // ---- making tweens ----
    // Drives the value read by `get` to `endValue` over `duration` seconds through `set`. The start is
    // read when the tween starts (after its delay).
    template <TweenValue T>
    Tween& To(const Object& target, std::type_identity_t<std::function<T()>> get,
              std::type_identity_t<std::function<void(T)>> set, T endValue, float duration) {
        Tween& t = Create(&target, duration);
        t.Bind<T>(std::move(get), std::move(set), endValue);
        return t;
    }
    // The same without a target: reached only through its handle, its id or KillAllTweens.
    template <TweenValue T>
    Tween& To(std::type_identity_t<std::function<T()>> get, std::type_identity_t<std::function<void(T)>> set,
              T endValue, float duration) {
        Tween& t = Create(nullptr, duration);
        t.Bind<T>(std::move(get), std::move(set), endValue);
        return t;
    }
    // A tween with no value: waits `duration` seconds, then completes (put the work in OnComplete).
    Tween& Delay(const Object* target, float duration);

    // Punch: a decaying oscillation away from the start along `punch` and back, ending exactly at the
    // start. `vibrato` sets the number of swings (vibrato x duration, at least 2), `elasticity` (0..1) how
    // far each swing goes back past the start (0: never past it; 1: as far as forward).
    Tween& Punch(const Object& target, std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 punch,
                 float duration, int vibrato = 10, float elasticity = 1);
    // The same on a rotation; `punchDegrees` are Euler angles added to the start angles.
    Tween& PunchRotation(const Object& target, std::function<Quat()> get, std::function<void(Quat)> set,
                         Vec3 punchDegrees, float duration, int vibrato = 10, float elasticity = 1);
    // Shake: random offsets of decaying size (when fadeOut) around the start, ending exactly at the start;
    // the random draws come from the world's random source when the tween is made. `randomness` (0..180
    // degrees) is how far each direction may stray from the opposite of the last. A uniform `strength`
    // shakes mostly in the XY plane (tilted at random about Y); vectorBased scales each axis by its own
    // component of `strength`.
    Tween& Shake(const Object& target, std::function<Vec3()> get, std::function<void(Vec3)> set, float duration,
                 Vec3 strength, int vibrato = 10, float randomness = 90, bool fadeOut = true, bool vectorBased = false);
    // The same on a rotation; `strengthDegrees` of Euler angle.
    Tween& ShakeRotation(const Object& target, std::function<Quat()> get, std::function<void(Quat)> set,
                         float duration, Vec3 strengthDegrees, int vibrato = 10, float randomness = 90,
                         bool fadeOut = true, bool vectorBased = false);

    // ---- by target ----
    // Each returns how many tweens it reached. A callback run by these reaches tweens made before the call.
    int KillAll(const Object& target, bool complete = false);
    int CompleteAll(const Object& target);
    int PauseAll(const Object& target);
    int PlayAll(const Object& target);
    // The target has a live tween (and, with alsoPlaying, one that is playing).
    bool IsTweening(const Object& target, bool alsoPlaying = false) const;
    int TweenCount(const Object& target) const;

    // ---- by id, and everything ----
    int KillById(std::string_view id, bool complete = false);
    int CompleteById(std::string_view id);
    int PauseById(std::string_view id);
    int PlayById(std::string_view id);
    int KillAllTweens(bool complete = false);
    int PauseAllTweens();
    int PlayAllTweens();

    // ---- counts, for tests and the benchmark ----
    size_t ActiveCount() const;    // live tweens (not counting those whose target was destroyed)
    size_t PlayingCount() const;   // live, playing and not complete
    size_t PooledCount() const;    // finished tweens waiting in the pool for reuse
    size_t AllocatedCount() const { return m_allocations; }  // tween objects ever allocated

    // ---- the frame ----
    void AfterSequences() override;
    // Advances every tween by the given scaled and real time (what AfterSequences does with the clocks).
    void Advance(float scaledDelta, float unscaledDelta);

private:
    friend class Tween;
    friend class TweenHandle;
    friend struct TweenInternals;
    struct Slot {
        std::unique_ptr<Tween> tween;  // null when free and not pooled
        uint32_t generation = 1;
    };
    struct IterationScope {
        explicit IterationScope(TweenManager& m) : manager(m) { ++manager.m_iterating; }
        ~IterationScope() { --manager.m_iterating; }
        TweenManager& manager;
    };

    Tween& Create(const Object* target, float duration);
    Tween& CreatePath(const Object& target, float duration);
    // Ends a tween: handles read inactive at once; the memory is recycled at the end of the next update.
    void Retire(Tween& tween);
    void EndOnDestroyedTarget(Tween& tween);
    void EndWithOwner(Tween& tween);
    void Failed(Tween& tween, const char* what);
    void Compact();
    Tween* Resolve(uint32_t slot, uint32_t generation) const;
    void LogWarning(std::string_view message) const;
    std::string Describe(const Tween& tween) const;
    template <class Fn>
    int ForTarget(const LifeToken* life, Fn&& fn);
    template <class Fn>
    int ForId(std::string_view id, Fn&& fn);

    // Runs user code of a tween (getter, setter, callbacks); in safe mode a throw kills only that tween.
    template <class Fn>
    void Guard(Tween& tween, Fn&& fn) {
        if (!m_safeMode) {
            fn();
            return;
        }
        try {
            fn();
        } catch (const std::exception& e) {
            Failed(tween, e.what());
        } catch (...) {
            Failed(tween, "an exception that is not a std::exception");
        }
    }

    World& m_world;
    std::shared_ptr<TweenPoolAnchor> m_anchor;
    std::vector<Slot> m_slots;
    std::vector<uint32_t> m_freeSlots;
    std::vector<Tween*> m_active;  // creation order
    int m_iterating = 0;
    bool m_needsCompact = false;
    bool m_recycle = false;
    bool m_safeMode = true;
    TweenLogBehaviour m_log = TweenLogBehaviour::Default;
    Ease m_defaultEase = Ease::OutQuad;
    bool m_defaultAutoKill = true;
    size_t m_allocations = 0;
};

// The tween manager of a world (made on first use).
inline TweenManager& Tweens(World& world = World::Current()) { return world.System<TweenManager>(); }

} // namespace mp
