// BoxCollider: shape record and setters.
#include "engine/physics/BoxCollider.h"

#include "engine/assets/Fields.h"

namespace mp {

// Each setter stores its value and then calls ShapeChanged; Shape copies the current centre and
// full size, with no scaling, into a new ColliderShape.
MP_REGISTER_COMPONENT(BoxCollider);

void BoxCollider::SetCenter(const Vec3& center) {
    m_center = center;
    ShapeChanged();
}

void BoxCollider::SetSize(const Vec3& size) {
    m_size = size;
    ShapeChanged();
}

ColliderShape BoxCollider::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Box;
    s.center = m_center;
    s.size = m_size;
    return s;
}

} // namespace mp
