// Rigidbody: moves its object and the colliders on it and below it under the dynamics world, or, while
// kinematic, follows the object's transform.
#pragma once
#include "engine/core/Math.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Component.h"

namespace mp {

namespace detail {
struct BodyRecord;
}

class Rigidbody : public Component {
    MP_COMPONENT(Rigidbody)
public:
    ~Rigidbody() override;

    bool IsKinematic() const { return m_isKinematic; }
    // A kinematic body follows its transform; a dynamic one is moved by the physics each fixed step.
    void SetKinematic(bool kinematic);
    bool UseGravity() const { return m_useGravity; }
    void SetUseGravity(bool useGravity);
    float Mass() const { return m_mass; }
    void SetMass(float mass);
    // World-space velocity in units per second: the last one set, or the simulated one while dynamic.
    Vec3 Velocity() const { return m_velocity; }
    // Takes effect at the next fixed step, also when the body turns dynamic in the same frame.
    void SetVelocity(const Vec3& velocity);

    template <class V>
    void Fields(V& v) {
        v("isKinematic", m_isKinematic);
        v("useGravity", m_useGravity);
        v("mass", m_mass);
    }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend struct PhysicsWorld::Impl;
    void Changed();

    bool m_isKinematic = false;
    bool m_useGravity = true;
    float m_mass = 1;
    Vec3 m_velocity{0, 0, 0};
    bool m_velocitySet = false;
    detail::BodyRecord* m_record = nullptr;
};

} // namespace mp
