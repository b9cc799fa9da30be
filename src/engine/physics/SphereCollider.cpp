// SphereCollider: shape record and setters.
#include "engine/physics/SphereCollider.h"

#include "engine/assets/Fields.h"

namespace mp {

// Stores a sphere's centre and radius, calls ShapeChanged on each set, even with an equal value,
// and packs both into a ColliderShape when asked.
MP_REGISTER_COMPONENT(SphereCollider);

void SphereCollider::SetCenter(const Vec3& center) {
    m_center = center;
    ShapeChanged();
}

void SphereCollider::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}

ColliderShape SphereCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Sphere;
    s.center = m_center;
    s.radius = m_radius;
    return s;
}

} // namespace mp
