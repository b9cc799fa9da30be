// CapsuleCollider: shape record and setters.
#include "engine/physics/CapsuleCollider.h"

#include "engine/assets/Fields.h"

#include <algorithm>

namespace mp {

// Setters store a value and then call ShapeChanged; Shape copies the current values into a new
// record. Only the axis is range-checked.
MP_REGISTER_COMPONENT(CapsuleCollider);

void CapsuleCollider::SetCenter(const Vec3& center) {
    m_center = center;
    ShapeChanged();
}

void CapsuleCollider::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}

void CapsuleCollider::SetHeight(float height) {
    m_height = height;
    ShapeChanged();
}

void CapsuleCollider::SetDirection(int axis) {
    // An out-of-range axis becomes the nearest valid one: 5 gives 2 (Z), -1 gives 0 (X).
    m_direction = std::clamp(axis, 0, 2);
    ShapeChanged();
}

ColliderShape CapsuleCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = m_center;
    s.radius = m_radius;
    s.height = m_height;
    // Clamped again because Fields exposes m_direction directly, bypassing SetDirection.
    s.axis = std::clamp(m_direction, 0, 2);
    return s;
}

} // namespace mp
