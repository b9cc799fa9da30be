// Collider: the base of every physics shape on a scene object (solid or trigger), and its shape record.
#pragma once
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"

namespace mp {

class Rigidbody;

namespace detail {
struct ColliderProxy;
}

// What a collider looks like in its object's local space, before the object's world scale.
struct ColliderShape {
    enum class Kind { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 center{0, 0, 0};
    Vec3 size{1, 1, 1};   // box: full extents
    float radius = 0.5f;  // sphere, capsule
    float height = 2;     // capsule: total length along its axis, caps included
    int axis = 1;         // capsule: 0 = X, 1 = Y, 2 = Z
    bool upright = false; // capsule stays along world Y whatever the object's rotation (character controller)
    bool operator==(const ColliderShape&) const = default;
};

// A shape taking part in the physics while its component is enabled and its object active. Shape values
// go through setters so the physics sees each change at once; data files set them by field name.
class Collider : public Component {
public:
    ~Collider() override;

    bool IsTrigger() const { return m_isTrigger; }
    void SetTrigger(bool trigger);
    // The rigid body that moves this collider: the nearest enabled one on its object or above; null if static.
    Rigidbody* AttachedRigidbody() const;
    // The shape in local space as the physics builds it.
    virtual ColliderShape Shape() const = 0;

    template <class V>
    void Fields(V& v) {
        v("isTrigger", m_isTrigger);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Tells the physics that Shape() or the trigger flag changed.
    void ShapeChanged();

private:
    friend struct PhysicsWorld::Impl;
    bool m_isTrigger = false;
    detail::ColliderProxy* m_proxy = nullptr;  // set while the physics holds this collider
};

} // namespace mp
