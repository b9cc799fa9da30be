// SphereCollider: a sphere around `center` in local space; a non-uniform scale uses its largest axis.
#pragma once
#include "engine/physics/Collider.h"

namespace mp {

class SphereCollider : public Collider {
    MP_COMPONENT(SphereCollider)
public:
    const Vec3& Center() const { return m_center; }
    void SetCenter(const Vec3& center);
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    ColliderShape Shape() const override;

    template <class V>
    void Fields(V& v) {
        Collider::Fields(v);
        v("center", m_center);
        v("radius", m_radius);
    }

private:
    Vec3 m_center{0, 0, 0};
    float m_radius = 0.5f;
};

} // namespace mp
