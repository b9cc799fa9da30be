// Collider: joins and leaves the physics world with its component and object.
#include "engine/physics/Collider.h"

#include "engine/physics/BulletBridge.h"

namespace mp {

namespace {
PhysicsWorld::Impl* ImplOf(const Component& c) {
    PhysicsWorld* physics = c.GetWorld().FindSystem<PhysicsWorld>();
    return physics ? &physics->Internal() : nullptr;
}
} // namespace

Collider::~Collider() {
    // Normally gone with OnDisable; a collider freed some other way must not leave a dangling object.
    if (m_proxy)
        if (PhysicsWorld::Impl* impl = ImplOf(*this)) impl->Remove(*this);
}

void Collider::SetTrigger(bool trigger) {
    if (m_isTrigger == trigger) return;
    m_isTrigger = trigger;
    ShapeChanged();
}

Rigidbody* Collider::AttachedRigidbody() const {
    return m_proxy && m_proxy->body ? m_proxy->body->rigidbody : nullptr;
}

void Collider::OnEnable() { GetWorld().System<PhysicsWorld>().Internal().Add(*this); }

void Collider::OnDisable() {
    if (PhysicsWorld::Impl* impl = ImplOf(*this)) impl->Remove(*this);
}

void Collider::OnDestroy() {
    if (PhysicsWorld::Impl* impl = ImplOf(*this)) impl->Remove(*this);
}

void Collider::ShapeChanged() {
    if (!m_proxy) return;
    if (PhysicsWorld::Impl* impl = ImplOf(*this)) impl->MarkDirty(*m_proxy);
}

} // namespace mp
