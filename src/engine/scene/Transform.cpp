// Transform math: world values through the parent chain, cached until a local value changes.
#include "engine/scene/Transform.h"

#include "engine/scene/SceneObject.h"

namespace mp {

Transform* Transform::Parent() const {
    SceneObject* p = m_owner.Parent();
    return p ? &p->GetTransform() : nullptr;
}

void Transform::TellListener() {
    m_listenerUntold = false;
    m_listener->WorldChanged(*this);
}

void Transform::MarkDirtyTree(bool tellListener) {
    m_worldDirty = true;
    if (m_listener) {
        if (tellListener) TellListener();
        else m_listenerUntold = true;
    }
    for (const auto& child : m_owner.Children()) child->GetTransform().MarkWorldDirty();
}

void Transform::SetLocalPosition(const Vec3& p) {
    m_localPosition = p;
    MarkWorldDirty();
}

void Transform::TurnWithListener(const Quat& unit) {
    const Quat before = m_localRotation;
    m_localRotation = unit;
    // A pickup spinning about its own centre: its physics volume stays where it is. Turns the listener was
    // not told of each kept what it follows in place, so the next one is judged the same way.
    if ((!m_worldDirty || m_listenerUntold) && m_listener->UnmovedByTurn(*this, before, m_localRotation)) {
        if (!m_worldDirty) MarkDirtyTree(false);
    } else {
        MarkWorldDirty();
    }
}

void Transform::SetLocalScale(const Vec3& s) {
    m_localScale = s;
    MarkWorldDirty();
}

const Mat4& Transform::LocalToWorld() const {
    if (m_worldDirty) {
        // Rotation columns scaled, translation last: the product T * R * S without three matrix products.
        const Mat3 r = glm::mat3_cast(m_localRotation);
        Mat4 local(Vec4(r[0] * m_localScale.x, 0), Vec4(r[1] * m_localScale.y, 0), Vec4(r[2] * m_localScale.z, 0),
                   Vec4(m_localPosition, 1));
        const Transform* parent = Parent();
        m_world = parent ? parent->LocalToWorld() * local : local;
        m_worldDirty = false;
        m_listenerUntold = false;  // what it follows did not move; the next change tells it again
        ++m_worldVersion;
    }
    return m_world;
}

Vec3 Transform::Position() const { return Vec3(LocalToWorld()[3]); }

// World rotation and scale are kept until the world matrix changes (its version tells), so asking again
// does not walk the parents.
Quat Transform::Rotation() const {
    const uint64_t version = WorldVersion();
    if (m_rotationVersion != version) {
        const Transform* parent = Parent();
        m_rotation = parent ? glm::normalize(parent->Rotation() * m_localRotation) : m_localRotation;
        m_rotationVersion = version;
    }
    return m_rotation;
}

Vec3 Transform::LossyScale() const {
    const uint64_t version = WorldVersion();
    if (m_scaleVersion != version) {
        const Transform* parent = Parent();
        m_lossyScale = parent ? parent->LossyScale() * m_localScale : m_localScale;
        m_scaleVersion = version;
    }
    return m_lossyScale;
}

void Transform::SetPosition(const Vec3& p) {
    const Transform* parent = Parent();
    SetLocalPosition(parent ? parent->InverseTransformPoint(p) : p);
}

void Transform::SetRotation(const Quat& q) {
    const Transform* parent = Parent();
    SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * q : q);
}


void Transform::LookAt(const Vec3& worldTarget, const Vec3& worldUp) {
    Quat q;
    if (LookRotation(worldTarget - Position(), worldUp, q)) SetRotation(q);
}

void Transform::SetForward(const Vec3& forward) {
    Quat q;
    if (LookRotation(forward, axis::Up, q)) SetRotation(q);
}

void Transform::RotateAround(const Vec3& worldAxis, float degrees) {
    SetRotation(glm::angleAxis(degrees * kDegToRad, glm::normalize(worldAxis)) * Rotation());
}

} // namespace mp
