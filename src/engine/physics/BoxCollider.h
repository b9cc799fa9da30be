// BoxCollider: an oriented box, centred on `center` in local space, `size` its full extents.
#pragma once
#include "engine/physics/Collider.h"

namespace mp {

class BoxCollider : public Collider {
    MP_COMPONENT(BoxCollider)
public:
    const Vec3& Center() const { return m_center; }
    void SetCenter(const Vec3& center);
    const Vec3& Size() const { return m_size; }
    void SetSize(const Vec3& size);
    ColliderShape Shape() const override;

    template <class V>
    void Fields(V& v) {
        Collider::Fields(v);
        v("center", m_center);
        v("size", m_size);
    }

private:
    Vec3 m_center{0, 0, 0};
    Vec3 m_size{1, 1, 1};
};

} // namespace mp
