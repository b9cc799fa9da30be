// Rigidbody: joins and leaves the dynamics world with its component and object; settings reach Bullet at
// the next fixed step.
#include "engine/physics/Rigidbody.h"

#include "engine/assets/Fields.h"
#include "engine/physics/BulletBridge.h"

namespace mp {

// Keeps a body's settings on the component and passes them on through its record: a setter that
// changes a value marks the record dirty. Enabling adds the body to the physics world, while
// disabling and destroying both ask for its removal.
MP_REGISTER_COMPONENT(Rigidbody);

// Removes the body only if a record is still attached and the world still has its physics system.
Rigidbody::~Rigidbody() {
    if (m_record)
        if (PhysicsWorld* physics = GetWorld().FindSystem<PhysicsWorld>()) physics->Internal().RemoveBody(*this);
}

void Rigidbody::SetKinematic(bool kinematic) {
    if (m_isKinematic == kinematic) return;
    m_isKinematic = kinematic;
    Changed();
}

void Rigidbody::SetUseGravity(bool useGravity) {
    if (m_useGravity == useGravity) return;
    m_useGravity = useGravity;
    Changed();
}

void Rigidbody::SetMass(float mass) {
    if (m_mass == mass) return;
    m_mass = mass;
    Changed();
}

// Unlike the other setters, this flags even an equal value, because m_velocity may hold the
// simulated velocity.
void Rigidbody::SetVelocity(const Vec3& velocity) {
    m_velocity = velocity;
    m_velocitySet = true;
}

void Rigidbody::Changed() {
    if (m_record) m_record->settingsDirty = true;
}

void Rigidbody::OnEnable() { GetWorld().System<PhysicsWorld>().Internal().AddBody(*this); }

void Rigidbody::OnDisable() {
    if (PhysicsWorld* physics = GetWorld().FindSystem<PhysicsWorld>()) physics->Internal().RemoveBody(*this);
}

void Rigidbody::OnDestroy() {
    if (PhysicsWorld* physics = GetWorld().FindSystem<PhysicsWorld>()) physics->Internal().RemoveBody(*this);
}

} // namespace mp
