// Placement of a scene object: local position, rotation and scale, world values through the parents.
#pragma once
#include "engine/core/Math.h"

#include <bit>
#include <cstdint>

namespace mp {

class SceneObject;
class Transform;

// Told when a transform's world matrix goes from up to date to changed, so a system can keep a list of
// what moved instead of checking everything it follows.
class TransformListener {
public:
    virtual void WorldChanged(Transform& transform) = 0;
    // Asked on a turn of the transform's own rotation from `before` to `after` while the listener knows where
    // it is: true when nothing the listener follows moves with that turn, so it need not be told.
    virtual bool UnmovedByTurn(const Transform& transform, const Quat& before, const Quat& after) const {
        (void)transform, (void)before, (void)after;
        return false;
    }

protected:
    ~TransformListener() = default;
};

class Transform {
public:
    explicit Transform(SceneObject& owner) : m_owner(owner) {}

    SceneObject& Owner() const { return m_owner; }
    Transform* Parent() const;

    const Vec3& LocalPosition() const { return m_localPosition; }
    const Quat& LocalRotation() const { return m_localRotation; }
    const Vec3& LocalScale() const { return m_localScale; }
    Vec3 LocalEulerAngles() const { return QuatToEuler(m_localRotation); }
    void SetLocalPosition(const Vec3& p);
    // Inline: a spinning object calls this every frame, and most have no listener to ask.
    void SetLocalRotation(const Quat& q) {
        const Quat unit = IsUnitToTheBit(q) ? q : glm::normalize(q);
        if (m_listener) {
            TurnWithListener(unit);
            return;
        }
        m_localRotation = unit;
        MarkWorldDirty();
    }
    void SetLocalScale(const Vec3& s);
    void SetLocalEulerAngles(const Vec3& degrees) { SetLocalRotation(EulerToQuat(degrees)); }

    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 EulerAngles() const { return QuatToEuler(Rotation()); }
    // World scale as the product of the local scales (exact without skewing rotations).
    Vec3 LossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetEulerAngles(const Vec3& degrees) { SetRotation(EulerToQuat(degrees)); }

    Vec3 Forward() const { return Rotation() * axis::Forward; }
    Vec3 Right() const { return Rotation() * axis::Right; }
    Vec3 Up() const { return Rotation() * axis::Up; }
    // Turns so that forward points along `forward` (up stays as near world up as it can).
    void SetForward(const Vec3& forward);

    Vec3 TransformPoint(const Vec3& local) const { return Vec3(LocalToWorld() * Vec4(local, 1)); }
    Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }
    Vec3 InverseTransformPoint(const Vec3& world) const { return Vec3(glm::inverse(LocalToWorld()) * Vec4(world, 1)); }
    Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(Rotation()) * world; }

    void LookAt(const Vec3& worldTarget, const Vec3& worldUp = axis::Up);
    void Translate(const Vec3& worldOffset) { SetPosition(Position() + worldOffset); }
    // Rotates by Euler angles in local space (Z, then X, then Y).
    void Rotate(const Vec3& eulerDegrees) { SetLocalRotation(m_localRotation * EulerToQuat(eulerDegrees)); }
    void RotateAround(const Vec3& worldAxis, float degrees);

    const Mat4& LocalToWorld() const;
    // Bumps whenever the world matrix changes; lets systems skip unchanged objects.
    uint64_t WorldVersion() const {
        LocalToWorld();
        return m_worldVersion;
    }

    // Called by the hierarchy when the parent changes.
    void MarkWorldDirty() {
        // A dirty node's descendants are dirty already, so the walk stops there; a listener left untold by
        // a turn it did not mind hears of this change.
        if (!m_worldDirty) MarkDirtyTree(true);
        else if (m_listenerUntold) TellListener();
    }
    // One listener per transform (the physics world's, for transforms carrying colliders); null: none.
    void SetListener(TransformListener* listener) {
        m_listener = listener;
        m_listenerUntold = false;
    }
    TransformListener* Listener() const { return m_listener; }

private:
    // A unit rotation turned by a unit step is mostly still unit to the last bit, and normalising it
    // changes nothing: 1 / sqrt(d) is exactly 1 for the squared lengths 1 and the float just above alone.
    static bool IsUnitToTheBit(const Quat& q) {
        return std::bit_cast<uint32_t>(glm::dot(q, q)) - std::bit_cast<uint32_t>(1.0f) <= 1u;
    }
    void TurnWithListener(const Quat& unit);
    void MarkDirtyTree(bool tellListener);
    void TellListener();

    // Local values and the flags a change reads first; the world values it leaves for later after them.
    SceneObject& m_owner;
    Quat m_localRotation{1, 0, 0, 0};
    Vec3 m_localPosition{0, 0, 0};
    Vec3 m_localScale{1, 1, 1};
    TransformListener* m_listener = nullptr;
    mutable bool m_worldDirty = true;
    mutable bool m_listenerUntold = false;  // dirty by a turn the listener did not need to hear of
    mutable uint64_t m_worldVersion = 0;
    mutable Mat4 m_world{1.0f};
    mutable Quat m_rotation{1, 0, 0, 0};  // world values of m_rotationVersion / m_scaleVersion
    mutable Vec3 m_lossyScale{1, 1, 1};
    mutable uint64_t m_rotationVersion = 0;
    mutable uint64_t m_scaleVersion = 0;
};

} // namespace mp
