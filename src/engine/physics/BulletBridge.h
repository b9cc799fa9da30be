// Internal to engine/physics (never included by game code): the Bullet side of PhysicsWorld.
#pragma once
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace mp {
namespace detail {

// Filter groups in the dynamics world, which holds the rigid bodies and the solid colliders they can meet.
enum : int {
    kGroupSolid = 1 << 6,  // a solid collider no rigid body moves, or a character controller
    kGroupBody = 1 << 10,  // the btRigidBody of a Rigidbody
};
constexpr int kProxyTag = 0x4D50;  // userIndex of a collider's Bullet object
constexpr float kMinMove = 1e-6f;
// A controller stops this far short of the surface its skin meets, so that its next sweep starts outside
// Bullet's 1 mm tolerance: sweeps begun inside it may miss the surface or snag on the seam to the next
// floor box.
constexpr float kContactOffset = 0.002f;
// Overlaps of a controller's skin shallower than this are contact, not penetration.
constexpr float kPenetrationTolerance = 1e-4f;

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

struct BodyRecord;
struct ControllerRecord;
struct TransformWatch;

// A collider's Bullet object and what it was built from.
struct ColliderProxy {
    Collider* collider = nullptr;
    SceneObject* owner = nullptr;
    Transform* transform = nullptr;
    uint64_t id = 0;    // registration order: ties and event order are deterministic
    size_t index = 0;   // in Impl::entries
    uint64_t version = 0;  // the transform's world version the Bullet object was last posed from
    TransformWatch* watch = nullptr;
    // What a spinning pickup's turn checks every frame, together ahead of the large Bullet object.
    ColliderShape built;
    bool trigger = false;
    bool inWorld = false;
    bool dirty = false;    // in Impl::dirty: waits to be inserted or rebuilt
    bool reshape = false;  // shape or trigger flag changed since the Bullet object was built
    bool refused = false;  // kept out of Bullet while its bounds are not finite or too far (logged once)
    BodyRecord* body = nullptr;
    ControllerRecord* controller = nullptr;
    Vec3 builtScale{1, 1, 1};
    Vec3 halfExtents{0, 0, 0};  // box, in world units
    btCollisionObject object;                  // in the collision world, for queries and triggers
    std::unique_ptr<btCollisionObject> solid;  // in the dynamics world while rigid bodies may meet it
    std::unique_ptr<btCollisionShape> shape;
};

inline ColliderProxy* ProxyOf(const btCollisionObject* object) {
    return object && object->getUserIndex() == kProxyTag ? static_cast<ColliderProxy*>(object->getUserPointer()) : nullptr;
}
inline ColliderProxy* ProxyOf(const btBroadphaseProxy* proxy) {
    return ProxyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
}

struct BodyRecord {
    Rigidbody* rigidbody = nullptr;
    SceneObject* owner = nullptr;
    Transform* transform = nullptr;
    uint64_t id = 0;
    std::vector<ColliderProxy*> attached;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btCollisionShape>> childShapes;
    std::unique_ptr<btEmptyShape> empty;
    bool shapeDirty = true;
    bool settingsDirty = true;
    bool inWorld = false;
    bool kinematic = true;
    uint64_t poseVersion = ~0ull;  // transform version Bullet last took or wrote
};

struct ControllerRecord {
    CharacterController* controller = nullptr;
    ColliderProxy* proxy = nullptr;
    // The capsule grown by the skin width: swept by moves and tested against triggers. Not in the world.
    btCollisionObject query;
    std::unique_ptr<btCapsuleShape> queryShape;
    float queryRadius = -1;
    float querySegment = -1;
};

// World-space capsule of a controller: real radius, half length of its core segment, skin, centre. Its
// sweeps and overlap tests use radius + skin - offset, and it stops `offset` short of what they meet.
struct CapsuleDims {
    float radius = 0.5f;
    float segmentHalf = 0.5f;
    float skin = 0.08f;
    float offset = 0.002f;
    Vec3 center{0, 0, 0};
};

struct SweepResult {
    bool hit = false;
    float fraction = 1;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    ColliderProxy* proxy = nullptr;
};

struct Penetration {
    ColliderProxy* proxy = nullptr;
    float depth = 0;  // positive
    Vec3 normal{0, 0, 0};  // out of the obstacle, toward the capsule
    Vec3 point{0, 0, 0};
};

struct TriggerPair {
    uint64_t triggerId = 0;
    uint64_t moverId = 0;
    Ref<Collider> trigger;
    Ref<Collider> mover;
    bool operator<(const TriggerPair& o) const {
        return triggerId != o.triggerId ? triggerId < o.triggerId : moverId < o.moverId;
    }
    bool SameAs(const TriggerPair& o) const { return triggerId == o.triggerId && moverId == o.moverId; }
};

// The colliders on one transform. The transform tells it when it moves, so a sync visits only the colliders
// that moved since the last one, however many stand still.
struct TransformWatch final : TransformListener {
    Transform* transform = nullptr;
    size_t index = 0;  // in Impl::watches
    std::vector<ColliderProxy*> proxies;
    std::vector<TransformWatch*>* moved = nullptr;  // the world's list of watches to sync
    bool queued = false;
    void WorldChanged(Transform&) override {
        if (queued) return;
        queued = true;
        moved->push_back(this);
    }
    // Spheres and upright capsules ignore their object's rotation; they stay put when the turn leaves each
    // local axis their centre sits along exactly as it was (a spin about the vertical through the centre).
    bool UnmovedByTurn(const Transform&, const Quat& before, const Quat& after) const override {
        if (queued) return false;
        int axes = 0;  // the local axes some centre sits along
        for (const ColliderProxy* p : proxies) {
            if (!p->inWorld || p->dirty || p->body || p->controller) return false;
            if (p->built.kind != ColliderShape::Kind::Sphere && !p->built.upright) return false;
            for (int i = 0; i < 3; ++i)
                if (p->built.center[i] != 0) axes |= 1 << i;
        }
        if (axes == 0) return true;
        for (int i = 0; i < 3; ++i)
            if ((axes >> i & 1) && RotationColumn(before, i) != RotationColumn(after, i)) return false;
        return true;
    }
    // Column `i` of glm::mat3_cast(q) by the same products and sums (so equal bit for bit), without the
    // other two.
    static Vec3 RotationColumn(const Quat& q, int i) {
        switch (i) {
        case 0: return {1 - 2 * (q.y * q.y + q.z * q.z), 2 * (q.x * q.y + q.w * q.z), 2 * (q.x * q.z - q.w * q.y)};
        case 1: return {2 * (q.x * q.y - q.w * q.z), 1 - 2 * (q.x * q.x + q.z * q.z), 2 * (q.y * q.z + q.w * q.x)};
        default: return {2 * (q.x * q.z + q.w * q.y), 2 * (q.y * q.z - q.w * q.x), 1 - 2 * (q.x * q.x + q.y * q.y)};
        }
    }
};

} // namespace detail

struct PhysicsWorld::Impl {
    explicit Impl(World& world);
    ~Impl();

    World& world;
    btDefaultCollisionConfiguration config;
    // Every collider, for queries; Bullet never searches it for pairs, so colliders moving every frame
    // (spinning pickups) cost their own update and nothing more.
    btCollisionDispatcher queryDispatcher;
    btDbvtBroadphase queryBroadphase;
    btCollisionWorld queries;
    // Rigid bodies and the solid colliders they can land on or hit.
    btCollisionDispatcher bodyDispatcher;
    btDbvtBroadphase bodyBroadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics;

    std::vector<std::unique_ptr<detail::ColliderProxy>> entries;
    // One per transform that carries colliders, found through the transform's listener.
    std::vector<std::unique_ptr<detail::TransformWatch>> watches;
    std::vector<detail::TransformWatch*> moved;
    std::vector<std::unique_ptr<detail::BodyRecord>> bodies;
    std::vector<std::unique_ptr<detail::ControllerRecord>> controllers;
    std::vector<detail::ColliderProxy*> dirty;
    std::vector<detail::TriggerPair> pairs;  // sorted
    uint64_t nextId = 1;

    // Colliders.
    static bool Holds(const Collider* collider, uint64_t id) {
        return collider && collider->m_proxy && collider->m_proxy->id == id;
    }
    void Add(Collider& collider);
    void Remove(Collider& collider);
    // A changed shape or trigger flag: rebuilt at the next sync.
    void MarkDirty(detail::ColliderProxy& proxy);
    // Brings the Bullet objects of every collider that moved or changed shape up to date.
    void Sync();

    // Rigid bodies.
    void AddBody(Rigidbody& rigidbody);
    void RemoveBody(Rigidbody& rigidbody);
    void StepBodies(float dt);

    // Character controllers.
    detail::CapsuleDims Dims(const CharacterController& controller) const;
    void PrepareQuery(detail::ControllerRecord& record, const detail::CapsuleDims& dims);
    detail::SweepResult Sweep(detail::ControllerRecord& record, const Vec3& from, const Vec3& delta);
    void Penetrations(detail::ControllerRecord& record, const detail::CapsuleDims& dims,
                      std::vector<detail::Penetration>& out);
    // A box face's exact normal where Bullet's is a few ulps off; other shapes and edges keep theirs.
    Vec3 RefineNormal(const detail::ColliderProxy& proxy, const Vec3& point, const Vec3& normal) const;
    // The face carrying a contact on a box's edge: its most upward face there. Other shapes: the normal.
    Vec3 SupportNormal(const detail::ColliderProxy& proxy, const Vec3& point, const Vec3& normal) const;

    // Triggers.
    void UpdateTriggers();
    void ErasePairs(uint64_t id);
    bool HasPair(uint64_t triggerId, uint64_t moverId) const;

    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                 QueryTriggers triggers);
    std::vector<OverlapHit> OverlapBox(const Vec3& center, const Vec3& halfExtents, uint32_t layerMask, QueryTriggers triggers);

private:
    void BuildShape(detail::ColliderProxy& proxy);
    void Pose(detail::ColliderProxy& proxy);
    void Insert(detail::ColliderProxy& proxy);
    void Insert(detail::ColliderProxy& proxy, const btTransform& pose);
    void InsertAll(const std::vector<detail::ColliderProxy*>& fresh);
    void Withdraw(detail::ColliderProxy& proxy);
    bool Refresh(detail::ColliderProxy& proxy);  // false: still to be inserted
    void Queue(detail::ColliderProxy& proxy);  // for the next sync: inserted or rebuilt
    void Follow(detail::ColliderProxy& proxy);
    void Unfollow(detail::ColliderProxy& proxy);
    bool NeedsSolid(const detail::ColliderProxy& proxy) const { return !proxy.trigger && !proxy.body; }
    void Refuse(detail::ColliderProxy& p);
    detail::BodyRecord* FindBody(const detail::ColliderProxy& proxy) const;
    void Reattach(detail::ColliderProxy& proxy, detail::BodyRecord* body);
    void BuildBody(detail::BodyRecord& record);
    void ApplyBodySettings(detail::BodyRecord& record);
};

} // namespace mp
