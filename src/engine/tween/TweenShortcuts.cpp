// The transform shortcuts, the float value tween and the delayed call, on top of the manager's generic
// tweens.
#include "engine/tween/TweenShortcuts.h"

#include "engine/scene/Transform.h"

namespace mp {

// The shortcuts' window into a tween's private parts.
struct TweenInternals {
    // Replaces the hook a tween runs at startup. DOLookAt uses it to put off choosing its end
    // value until the tween begins.
    static void SetStartup(Tween& t, std::function<void(Tween&)> fn) { t.m_onStartup = std::move(fn); }
    // Overwrites the end value of a tween that already exists. The value is packed as a
    // quaternion, so the tween must be a quaternion tween.
    static void SetEnd(Tween& t, const Quat& q) { t.m_end = detail::PackTweenValue(q); }
};

namespace {

// Picks the manager through the transform's own world, as DOKill and the other by-target calls do,
// so that they find these tweens.
TweenManager& ManagerOf(Transform& t) { return Tweens(t.Owner().GetWorld()); }

// One axis of a vector property, leaving the other two as they are at each step.
template <int Axis, class Getter, class Setter>
Tween& AxisTween(Transform& tr, Getter get, Setter set, float endValue, float duration) {
    // The lambdas run after this call has returned, so they hold a plain pointer that owns
    // nothing. Passing the owner as the target ends the tween with that object.
    Transform* t = &tr;
    return ManagerOf(tr).To<float>(
        tr.Owner(), [t, get] { return (t->*get)()[Axis]; },
        [t, get, set](float v) {
            // The vector is read again at each step, not kept from the start, so an X and a Y
            // tween can run side by side. With Axis 1, v = 5 and a current value of (1, 2, 3), the
            // write is (1, 5, 3).
            Vec3 value = (t->*get)();
            value[Axis] = v;
            (t->*set)(value);
        },
        endValue, duration);
}

// Turns the run-time axis into the template argument: 0 is x, 1 is y and any other number falls
// through to z.
Tween& PositionAxis(Transform& tr, int axis, float endValue, float duration) {
    auto get = &Transform::Position;
    auto set = &Transform::SetPosition;
    if (axis == 0) return AxisTween<0>(tr, get, set, endValue, duration);
    if (axis == 1) return AxisTween<1>(tr, get, set, endValue, duration);
    return AxisTween<2>(tr, get, set, endValue, duration);
}

// Serves local position and local scale alike. The getter and setter must belong to the same
// property, or one value would be read and another overwritten.
Tween& LocalVectorAxis(Transform& tr, const Vec3& (Transform::*get)() const, void (Transform::*set)(const Vec3&), int axis,
                       float endValue, float duration) {
    if (axis == 0) return AxisTween<0>(tr, get, set, endValue, duration);
    if (axis == 1) return AxisTween<1>(tr, get, set, endValue, duration);
    return AxisTween<2>(tr, get, set, endValue, duration);
}

Tween& LocalPosition(Transform& tr, Vec3 endValue, float duration) {
    Transform* t = &tr;
    return ManagerOf(tr).To<Vec3>(
        tr.Owner(), [t] { return t->LocalPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); }, endValue, duration);
}

Tween& LocalScale(Transform& tr, Vec3 endValue, float duration) {
    Transform* t = &tr;
    return ManagerOf(tr).To<Vec3>(
        tr.Owner(), [t] { return t->LocalScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, endValue, duration);
}

} // namespace

// ---- position ---------------------------------------------------------------------------------------

Tween& DOMove(Transform& tr, Vec3 endValue, float duration) {
    Transform* t = &tr;
    return ManagerOf(tr).To<Vec3>(
        tr.Owner(), [t] { return t->Position(); }, [t](Vec3 v) { t->SetPosition(v); }, endValue, duration);
}
Tween& DOMoveX(Transform& tr, float endValue, float duration) { return PositionAxis(tr, 0, endValue, duration); }
Tween& DOMoveY(Transform& tr, float endValue, float duration) { return PositionAxis(tr, 1, endValue, duration); }
Tween& DOMoveZ(Transform& tr, float endValue, float duration) { return PositionAxis(tr, 2, endValue, duration); }

Tween& DOLocalMove(Transform& tr, Vec3 endValue, float duration) { return LocalPosition(tr, endValue, duration); }
Tween& DOLocalMoveX(Transform& tr, float endValue, float duration) {
    return LocalVectorAxis(tr, &Transform::LocalPosition, &Transform::SetLocalPosition, 0, endValue, duration);
}
Tween& DOLocalMoveY(Transform& tr, float endValue, float duration) {
    return LocalVectorAxis(tr, &Transform::LocalPosition, &Transform::SetLocalPosition, 1, endValue, duration);
}
Tween& DOLocalMoveZ(Transform& tr, float endValue, float duration) {
    return LocalVectorAxis(tr, &Transform::LocalPosition, &Transform::SetLocalPosition, 2, endValue, duration);
}

// ---- rotation ---------------------------------------------------------------------------------------

Tween& DORotate(Transform& tr, Vec3 endEuler, float duration, RotateMode mode) {
    Transform* t = &tr;
    // The angles are blended as three plain numbers with no wrap-around. Going from y = 0 to y =
    // 720, the linear halfway value is 360, which gives two full turns.
    if (mode == RotateMode::FastBeyond360)
        return ManagerOf(tr).To<Vec3>(
            tr.Owner(), [t] { return t->EulerAngles(); }, [t](Vec3 v) { t->SetEulerAngles(v); }, endEuler, duration);
    // Whole turns are lost in this conversion: 450 degrees about y ends as 90, and 720 as no turn
    // at all.
    return DORotateQuaternion(tr, EulerToQuat(endEuler), duration);
}

Tween& DORotateQuaternion(Transform& tr, Quat endValue, float duration) {
    Transform* t = &tr;
    return ManagerOf(tr).To<Quat>(
        tr.Owner(), [t] { return t->Rotation(); }, [t](Quat q) { t->SetRotation(q); }, endValue, duration);
}

Tween& DOLocalRotate(Transform& tr, Vec3 endEuler, float duration, RotateMode mode) {
    Transform* t = &tr;
    if (mode == RotateMode::FastBeyond360)
        return ManagerOf(tr).To<Vec3>(
            tr.Owner(), [t] { return t->LocalEulerAngles(); }, [t](Vec3 v) { t->SetLocalEulerAngles(v); }, endEuler,
            duration);
    return DOLocalRotateQuaternion(tr, EulerToQuat(endEuler), duration);
}

Tween& DOLocalRotateQuaternion(Transform& tr, Quat endValue, float duration) {
    Transform* t = &tr;
    return ManagerOf(tr).To<Quat>(
        tr.Owner(), [t] { return t->LocalRotation(); }, [t](Quat q) { t->SetLocalRotation(q); }, endValue, duration);
}

Tween& DOLookAt(Transform& tr, Vec3 worldTarget, float duration, AxisConstraint constraint, Vec3 up) {
    // The current rotation only fills the end slot so that the tween can be created; the startup
    // hook below overwrites it.
    Tween& tween = DORotateQuaternion(tr, tr.Rotation(), duration);
    Transform* t = &tr;
    // Captured by value because the hook outlives this call. The target point is fixed now, but
    // the transform's position is read at startup, so a move made in between is counted.
    TweenInternals::SetStartup(tween, [t, worldTarget, constraint, up](Tween& self) {
        Vec3 direction = worldTarget - t->Position();
        // Dropping one world component flattens the direction. With constraint Y, a transform at
        // the origin and a target of (3, 4, 0), it becomes (3, 0, 0), so the height difference
        // causes no tilt.
        if (constraint == AxisConstraint::X) direction.x = 0;
        else if (constraint == AxisConstraint::Y) direction.y = 0;
        else if (constraint == AxisConstraint::Z) direction.z = 0;
        Quat end;
        // When LookRotation reports failure, the end becomes the present rotation and the tween
        // turns nowhere instead of heading for whatever `end` holds.
        TweenInternals::SetEnd(self, LookRotation(direction, up, end) ? end : t->Rotation());
    });
    return tween;
}

// ---- scale ------------------------------------------------------------------------------------------

Tween& DOScale(Transform& tr, Vec3 endValue, float duration) { return LocalScale(tr, endValue, duration); }
// One number is spread over all axes, so proportions are not kept: a scale of (1, 2, 1) tweened to
// 3 ends as (3, 3, 3).
Tween& DOScale(Transform& tr, float endValue, float duration) { return LocalScale(tr, Vec3(endValue), duration); }
Tween& DOScaleX(Transform& tr, float endValue, float duration) {
    return LocalVectorAxis(tr, &Transform::LocalScale, &Transform::SetLocalScale, 0, endValue, duration);
}
Tween& DOScaleY(Transform& tr, float endValue, float duration) {
    return LocalVectorAxis(tr, &Transform::LocalScale, &Transform::SetLocalScale, 1, endValue, duration);
}
Tween& DOScaleZ(Transform& tr, float endValue, float duration) {
    return LocalVectorAxis(tr, &Transform::LocalScale, &Transform::SetLocalScale, 2, endValue, duration);
}

// ---- punch and shake --------------------------------------------------------------------------------

Tween& DOPunchPosition(Transform& tr, Vec3 punch, float duration, int vibrato, float elasticity, bool snapping) {
    Transform* t = &tr;
    return ManagerOf(tr)
        .Punch(tr.Owner(), [t] { return t->LocalPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); }, punch, duration,
               vibrato, elasticity)
        .SetSnapping(snapping);
}

Tween& DOPunchScale(Transform& tr, Vec3 punch, float duration, int vibrato, float elasticity) {
    Transform* t = &tr;
    return ManagerOf(tr).Punch(
        tr.Owner(), [t] { return t->LocalScale(); }, [t](Vec3 v) { t->SetLocalScale(v); }, punch, duration, vibrato,
        elasticity);
}

Tween& DOPunchRotation(Transform& tr, Vec3 punchDegrees, float duration, int vibrato, float elasticity) {
    Transform* t = &tr;
    // The push is given in degrees while the value read and written is a quaternion, hence
    // PunchRotation instead of the vector Punch.
    return ManagerOf(tr).PunchRotation(
        tr.Owner(), [t] { return t->LocalRotation(); }, [t](Quat q) { t->SetLocalRotation(q); }, punchDegrees, duration,
        vibrato, elasticity);
}

Tween& DOShakePosition(Transform& tr, float duration, float strength, int vibrato, float randomness, bool snapping,
                       bool fadeOut) {
    Transform* t = &tr;
    // The single strength becomes the same amount on each axis. The closing false is the other
    // difference from the Vec3 overload, which passes true.
    return ManagerOf(tr)
        .Shake(tr.Owner(), [t] { return t->LocalPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); }, duration,
               Vec3(strength), vibrato, randomness, fadeOut, false)
        .SetSnapping(snapping);
}

Tween& DOShakePosition(Transform& tr, float duration, Vec3 strength, int vibrato, float randomness, bool snapping,
                       bool fadeOut) {
    Transform* t = &tr;
    return ManagerOf(tr)
        .Shake(tr.Owner(), [t] { return t->LocalPosition(); }, [t](Vec3 v) { t->SetLocalPosition(v); }, duration,
               strength, vibrato, randomness, fadeOut, true)
        .SetSnapping(snapping);
}

Tween& DOShakeRotation(Transform& tr, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    Transform* t = &tr;
    return ManagerOf(tr).ShakeRotation(
        tr.Owner(), [t] { return t->LocalRotation(); }, [t](Quat q) { t->SetLocalRotation(q); }, duration,
        Vec3(strength), vibrato, randomness, fadeOut, false);
}

Tween& DOShakeRotation(Transform& tr, float duration, Vec3 strength, int vibrato, float randomness, bool fadeOut) {
    Transform* t = &tr;
    return ManagerOf(tr).ShakeRotation(
        tr.Owner(), [t] { return t->LocalRotation(); }, [t](Quat q) { t->SetLocalRotation(q); }, duration, strength,
        vibrato, randomness, fadeOut, true);
}

// ---- virtual ----------------------------------------------------------------------------------------

namespace DOVirtual {

namespace {
// Calling an empty std::function throws, so a missing callback becomes one that does nothing. That
// lets a caller use Float for its timing or completion alone.
std::function<void(float)> OrNothing(std::function<void(float)> fn) {
    if (!fn) fn = [](float) {};
    return fn;
}
} // namespace

Tween& Float(float from, float to, float duration, std::function<void(float)> onUpdate) {
    // The getter returns a constant, so the tween starts at `from` whatever onUpdate does with the
    // values.
    return Tweens().To<float>([from] { return from; }, OrNothing(std::move(onUpdate)), to, duration);
}

Tween& Float(const Object& target, float from, float to, float duration, std::function<void(float)> onUpdate) {
    return Tweens().To<float>(target, [from] { return from; }, OrNothing(std::move(onUpdate)), to, duration);
}

Tween& DelayedCall(float delay, std::function<void()> callback, bool ignoreTimeScale) {
    // Without a target, by-target calls such as DOKill cannot pick this one out; keep a handle to
    // cancel it. The callback runs as the delay's completion.
    return Tweens().Delay(nullptr, delay).SetUpdate(ignoreTimeScale).OnComplete(std::move(callback));
}

Tween& DelayedCall(const Object& target, float delay, std::function<void()> callback, bool ignoreTimeScale) {
    return Tweens().Delay(&target, delay).SetUpdate(ignoreTimeScale).OnComplete(std::move(callback));
}

} // namespace DOVirtual
} // namespace mp
