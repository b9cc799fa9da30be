// CapsuleCollider: a capsule along a local axis; `height` is its whole length, end caps included.
#pragma once
#include "engine/physics/Collider.h"

namespace mp {

// Holds a capsule's dimensions in local space and hands them out as a ColliderShape; changes made
// through the setters also call ShapeChanged.
class CapsuleCollider : public Collider {
    MP_COMPONENT(CapsuleCollider)
public:
    enum Axis : int { X = 0, Y = 1, Z = 2 };

    const Vec3& Center() const { return m_center; }
    void SetCenter(const Vec3& center);
    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    float Height() const { return m_height; }
    void SetHeight(float height);
    int Direction() const { return m_direction; }
    void SetDirection(int axis);
    ColliderShape Shape() const override;

    template <class V>
    void Fields(V& v) {
        // The visitor gets the members themselves, so a value it writes skips the setters, their
        // ShapeChanged call and the axis clamp.
        Collider::Fields(v);
        v("center", m_center);
        v("radius", m_radius);
        v("height", m_height);
        v("direction", m_direction);
    }

private:
    Vec3 m_center{0, 0, 0};
    float m_radius = 0.5f;
    // With radius 0.5 the straight part between the caps is 2 - 2 * 0.5 = 1.
    float m_height = 2;
    int m_direction = Y;
};

} // namespace mp
