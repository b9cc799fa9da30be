// Tween shortcuts: transform tweens (move, rotate, look-at, scale, punch, shake), the float value tween
// and the delayed call, and the kill / complete / pause / play calls by target.
//
// Transform tweens target the transform's SceneObject: DOKill(transform) or DOKill(object) reaches
// them, and they end silently when the object is destroyed. Scale tweens act on the local scale (the
// world scale follows from the parents). Each returns the new tween for configuration in the same
// statement; keep a TweenHandle to reach it in a later frame.
#pragma once
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenManager.h"

#include <functional>

namespace mp {

// How Euler-angle rotation tweens turn. Fast: the shortest way to the end orientation (a quaternion
// tween). FastBeyond360: the Euler angles themselves are interpolated, so (0, 720, 0) spins twice.
enum class RotateMode { Fast, FastBeyond360 };

// Which world axis a look-at tween may not tilt: Y keeps the turn about the vertical only.
enum class AxisConstraint { None, X, Y, Z };

// ---- position ----
Tween& DOMove(Transform& transform, Vec3 endValue, float duration);
Tween& DOMoveX(Transform& transform, float endValue, float duration);
Tween& DOMoveY(Transform& transform, float endValue, float duration);
Tween& DOMoveZ(Transform& transform, float endValue, float duration);
Tween& DOLocalMove(Transform& transform, Vec3 endValue, float duration);
Tween& DOLocalMoveX(Transform& transform, float endValue, float duration);
Tween& DOLocalMoveY(Transform& transform, float endValue, float duration);
Tween& DOLocalMoveZ(Transform& transform, float endValue, float duration);

// ---- rotation ----
Tween& DORotate(Transform& transform, Vec3 endEulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
Tween& DORotateQuaternion(Transform& transform, Quat endValue, float duration);
Tween& DOLocalRotate(Transform& transform, Vec3 endEulerDegrees, float duration, RotateMode mode = RotateMode::Fast);
Tween& DOLocalRotateQuaternion(Transform& transform, Quat endValue, float duration);
// Turns so that forward points at `worldTarget` (worked out when the tween starts).
Tween& DOLookAt(Transform& transform, Vec3 worldTarget, float duration, AxisConstraint constraint = AxisConstraint::None,
                Vec3 up = axis::Up);

// ---- scale (local) ----
Tween& DOScale(Transform& transform, Vec3 endValue, float duration);
Tween& DOScale(Transform& transform, float endValue, float duration);  // all three axes
Tween& DOScaleX(Transform& transform, float endValue, float duration);
Tween& DOScaleY(Transform& transform, float endValue, float duration);
Tween& DOScaleZ(Transform& transform, float endValue, float duration);

// ---- punch and shake (local values; they end exactly where they started; see TweenManager) ----
Tween& DOPunchPosition(Transform& transform, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1,
                       bool snapping = false);
Tween& DOPunchScale(Transform& transform, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);
Tween& DOPunchRotation(Transform& transform, Vec3 punchDegrees, float duration, int vibrato = 10, float elasticity = 1);
Tween& DOShakePosition(Transform& transform, float duration, float strength = 1, int vibrato = 10,
                       float randomness = 90, bool snapping = false, bool fadeOut = true);
Tween& DOShakePosition(Transform& transform, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                       bool snapping = false, bool fadeOut = true);
Tween& DOShakeRotation(Transform& transform, float duration, float strength = 90, int vibrato = 10,
                       float randomness = 90, bool fadeOut = true);
Tween& DOShakeRotation(Transform& transform, float duration, Vec3 strength, int vibrato = 10, float randomness = 90,
                       bool fadeOut = true);

// ---- values and calls without a transform (on the current world's manager) ----
namespace DOVirtual {
// A float from `from` to `to`; `onUpdate` gets each value. With a target it ends with that object.
Tween& Float(float from, float to, float duration, std::function<void(float)> onUpdate);
Tween& Float(const Object& target, float from, float to, float duration, std::function<void(float)> onUpdate);
// Calls `callback` after `delay` seconds (scaled game time unless ignoreTimeScale).
Tween& DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale = false);
Tween& DelayedCall(const Object& target, float delay, std::function<void()> callback, bool ignoreTimeScale = false);
} // namespace DOVirtual

// ---- by target: a Transform, a SceneObject or a Component ----
namespace detail {
inline const Object& TweenTargetOf(const Transform& t) { return t.Owner(); }
inline const Object& TweenTargetOf(const SceneObject& o) { return o; }
inline const Object& TweenTargetOf(const Component& c) { return c; }
inline World& TweenWorldOf(const Transform& t) { return t.Owner().GetWorld(); }
inline World& TweenWorldOf(const SceneObject& o) { return o.GetWorld(); }
inline World& TweenWorldOf(const Component& c) { return c.GetWorld(); }
} // namespace detail

// Kills the target's tweens (completing them first when `complete`); returns how many.
template <class Target>
int DOKill(const Target& target, bool complete = false) {
    return Tweens(detail::TweenWorldOf(target)).KillAll(detail::TweenTargetOf(target), complete);
}
template <class Target>
int DOComplete(const Target& target) {
    return Tweens(detail::TweenWorldOf(target)).CompleteAll(detail::TweenTargetOf(target));
}
template <class Target>
int DOPause(const Target& target) {
    return Tweens(detail::TweenWorldOf(target)).PauseAll(detail::TweenTargetOf(target));
}
template <class Target>
int DOPlay(const Target& target) {
    return Tweens(detail::TweenWorldOf(target)).PlayAll(detail::TweenTargetOf(target));
}
template <class Target>
bool DOIsTweening(const Target& target, bool alsoPlaying = false) {
    return Tweens(detail::TweenWorldOf(target)).IsTweening(detail::TweenTargetOf(target), alsoPlaying);
}

} // namespace mp
