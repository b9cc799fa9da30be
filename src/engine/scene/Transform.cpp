// Transform math: world values through the parent chain, cached until a local value changes.
#include "engine/scene/Transform.h"

#include "engine/scene/SceneObject.h"

namespace mp {

Transform* Transform::Parent() const {
    SceneObject* p = m_owner.Parent();
    return p ? &p->GetTransform() : nullptr;
}

void Transform::MarkWorldDirty() {
    // A dirty node's descendants are dirty already, so the walk stops there.
    if (m_worldDirty) return;
    m_worldDirty = true;
    if (m_listener) m_listener->WorldChanged(*this);
    for (const auto& child : m_owner.Children()) child->GetTransform().MarkWorldDirty();
}

void Transform::SetLocalPosition(const Vec3& p) {
    m_localPosition = p;
    MarkWorldDirty();
}

void Transform::SetLocalRotation(const Quat& q) {
    m_localRotation = glm::normalize(q);
    MarkWorldDirty();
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
        ++m_worldVersion;
    }
    return m_world;
}

Vec3 Transform::Position() const { return Vec3(LocalToWorld()[3]); }

Quat Transform::Rotation() const {
    const Transform* parent = Parent();
    return parent ? glm::normalize(parent->Rotation() * m_localRotation) : m_localRotation;
}

Vec3 Transform::LossyScale() const {
    const Transform* parent = Parent();
    return parent ? parent->LossyScale() * m_localScale : m_localScale;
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
