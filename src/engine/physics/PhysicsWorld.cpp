// PhysicsWorld: Bullet's world kept in step with the scene, rigid bodies, trigger enter/exit and raycasts.
#include "engine/physics/PhysicsWorld.h"

#include "engine/core/Log.h"
#include "engine/physics/BulletBridge.h"

#include <algorithm>
#include <cmath>

namespace mp {

using namespace detail;

namespace {

// Rounds box edges by this much. A capsule crossing the seam of two floor boxes touches their rounded
// edges and is lifted by its step times margin / radius: with Bullet's default (0.04) that is millimetres
// a frame, with this about 1e-5. The capsule's own margin (its radius) keeps Bullet's GJK well apart.
constexpr float kBoxMargin = 1e-4f;
constexpr float kMinExtent = 1e-3f;  // a flat box (size 0 on an axis) still needs some volume
constexpr float kRefineRayLength = 16;  // past this, a second short ray restores the hit's precision

Vec3 Abs(const Vec3& v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }

// Builds a collider's Bullet shape at its world scale; `halfExtents` receives a box's half size.
std::unique_ptr<btCollisionShape> MakeShape(const ColliderShape& s, const Vec3& scale, Vec3* halfExtents) {
    const Vec3 a = Abs(scale);
    switch (s.kind) {
    case ColliderShape::Kind::Box: {
        const Vec3 half = glm::max(Abs(s.size) * a * 0.5f, Vec3(kMinExtent));
        if (halfExtents) *halfExtents = half;
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        const float smallest = std::min({half.x, half.y, half.z});
        box->setMargin(std::min(kBoxMargin, smallest * 0.5f));
        return box;
    }
    case ColliderShape::Kind::Sphere:
        return std::make_unique<btSphereShape>(std::max(1e-4f, std::abs(s.radius) * std::max({a.x, a.y, a.z})));
    case ColliderShape::Kind::Capsule: {
        const int axis = std::clamp(s.axis, 0, 2);
        const float along = a[axis];
        const float across = std::max(a[(axis + 1) % 3], a[(axis + 2) % 3]);
        const float radius = std::max(1e-4f, std::abs(s.radius) * across);
        const float core = std::max(0.0f, std::abs(s.height) * along - 2 * radius);
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, core);
        if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, core);
        return std::make_unique<btCapsuleShape>(radius, core);
    }
    }
    return nullptr;
}

// Where a collider's shape sits in the world: its object's rotation at its centre. Upright capsules and
// spheres ignore the rotation, so a spinning pickup's sphere does not move at all.
btTransform ShapePose(const ColliderProxy& p) {
    const bool turns = !p.built.upright && p.built.kind != ColliderShape::Kind::Sphere;
    const Quat rotation = turns ? p.transform->Rotation() : Quat(1, 0, 0, 0);
    return btTransform(ToBt(rotation), ToBt(p.transform->TransformPoint(p.built.center)));
}

// Bullet's trees break (and free twice) on infinite bounds; far beyond the game's world floats are too coarse anyway.
constexpr float kWorldLimit = 1e6f;
bool Placeable(const btCollisionShape& shape, const btTransform& pose) {
    btVector3 lo, hi;
    shape.getAabb(pose, lo, hi);
    for (int i = 0; i < 3; ++i)
        if (!(lo[i] >= -kWorldLimit && hi[i] <= kWorldLimit)) return false;  // NaN fails too
    return true;
}

bool InSubtree(const SceneObject& object, const SceneObject& root) { return &object == &root || object.IsChildOf(root); }

// Calls a contact hook on every live component of `target`, stopping once either collider is gone.
template <class Call>
void CallComponents(SceneObject& target, const Ref<Collider>& a, const Ref<Collider>& b, Call call) {
    std::vector<Ref<Component>> components;
    components.reserve(target.Components().size());
    for (const auto& c : target.Components()) components.emplace_back(c.get());
    for (const auto& ref : components) {
        if (!a || !b) return;
        if (Component* c = ref.Get()) call(*c);
    }
}

// Where a ray enters a box as the scene gives it, with sharp edges: the fraction along from..to and the
// face's world normal; false when it misses or starts inside. Bullet's own test rounds a box's edges by
// its collision margin, so a ray passing just beside a wall's end would meet it, turned.
bool RayEntersBox(const ColliderProxy& p, const btVector3& from, const btVector3& to, btScalar& fraction, btVector3& normal) {
    const btTransform& pose = p.object.getWorldTransform();
    const btVector3 a = pose.invXform(from), d = pose.invXform(to) - a;
    btScalar enter = 0, leave = 1;
    int face = -1;
    for (int i = 0; i < 3; ++i) {
        const btScalar half = p.halfExtents[i];
        if (std::abs(d[i]) < 1e-12f) {
            if (std::abs(a[i]) > half) return false;
            continue;
        }
        btScalar t0 = (-half - a[i]) / d[i], t1 = (half - a[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) enter = t0, face = i;
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    if (face < 0) return false;  // it starts inside
    btVector3 local(0, 0, 0);
    local[face] = d[face] > 0 ? -1 : 1;
    fraction = enter;
    normal = pose.getBasis() * local;
    return true;
}

// Of two hits at exactly the same distance (a ray or a sweep onto the seam of two floor boxes), the
// collider registered first wins, whatever order the broadphase tree visits them in: the tree's shape
// depends on what was built and moved before, and the game must play the same regardless. Bullet only
// reports hits nearer than the best so far, so the limit it sees stays one step above the best.
class ClosestTieBreak {
public:
    // Whether a hit at `fraction` on `object` beats the best so far.
    bool Beats(float fraction, const btCollisionObject* object) const {
        if (!m_best) return true;
        if (fraction != m_fraction) return fraction < m_fraction;
        const ColliderProxy* a = ProxyOf(object);
        const ColliderProxy* b = ProxyOf(m_best);
        return a && b && a->id < b->id;
    }
    // Records the new best; returns the limit to hand back to Bullet.
    btScalar Took(float fraction, const btCollisionObject* object) {
        m_best = object;
        m_fraction = fraction;
        return std::nextafter(fraction, std::numeric_limits<float>::infinity());
    }
    float Fraction() const { return m_fraction; }

private:
    const btCollisionObject* m_best = nullptr;
    float m_fraction = 1;
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, uint32_t mask, bool triggers)
        : ClosestRayResultCallback(from, to), layerMask(mask), withTriggers(triggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderProxy* p = ProxyOf(proxy);
        if (!p || (p->trigger && !withTriggers)) return false;
        const int layer = p->owner->Layer();
        return layer >= 0 && layer < 32 && ((layerMask >> layer) & 1u);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
        const ColliderProxy* p = ProxyOf(result.m_collisionObject);
        if (p && p->built.kind == ColliderShape::Kind::Box) {
            btScalar fraction;
            btVector3 normal;
            if (!RayEntersBox(*p, m_rayFromWorld, m_rayToWorld, fraction, normal)) return m_closestHitFraction;
            result.m_hitFraction = fraction;
            result.m_hitNormalLocal = normal;
            normalInWorldSpace = true;
        }
        if (!ties.Beats(result.m_hitFraction, result.m_collisionObject)) return m_closestHitFraction;
        ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
        // Bullet measures a box with its rounded edges, a little farther than its sharp face: let boxes
        // that far behind still come, so a tie between sharp faces is seen whichever comes first.
        const btScalar slack = 4 * kBoxMargin / std::max(btScalar(1e-6f), (m_rayToWorld - m_rayFromWorld).length());
        return m_closestHitFraction = std::min(btScalar(1), ties.Took(result.m_hitFraction, result.m_collisionObject) + slack);
    }
    float Fraction() const { return ties.Fraction(); }
    uint32_t layerMask;
    bool withTriggers;
    ClosestTieBreak ties;
};

// Closest solid a controller's sweep meets; its own colliders and triggers never block it.
struct SweepCallback : btCollisionWorld::ClosestConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, const SceneObject& self)
        : ClosestConvexResultCallback(from, to), mover(self), direction((to - from).normalized()) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderProxy* p = ProxyOf(proxy);
        return p && !p->trigger && !InSubtree(*p->owner, mover);
    }
    // A surface the sweep leaves, or slides along from where it touches it, does not stop it: a capsule
    // against a wall would otherwise meet that wall at once on every slide along it (the contact's normal
    // is a little off the face's), and stand still against a wall built of pieces.
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& result, bool normalInWorldSpace) override {
        const btVector3 normal = normalInWorldSpace ? result.m_hitNormalLocal
                                                    : result.m_hitCollisionObject->getWorldTransform().getBasis() * result.m_hitNormalLocal;
        const btScalar into = -normal.dot(direction);
        if (into <= kLeaving || (result.m_hitFraction < kTouching && into < kGrazing)) return 1;
        if (!ties.Beats(result.m_hitFraction, result.m_hitCollisionObject)) return m_closestHitFraction;
        ClosestConvexResultCallback::addSingleResult(result, normalInWorldSpace);
        return m_closestHitFraction = ties.Took(result.m_hitFraction, result.m_hitCollisionObject);
    }
    float Fraction() const { return ties.Fraction(); }
    static constexpr btScalar kLeaving = 1e-5f;   // moving away, or along within rounding
    static constexpr btScalar kTouching = 1e-3f;  // of the sweep: met where it starts
    static constexpr btScalar kGrazing = 2e-3f;   // a tenth of a degree into the surface
    const SceneObject& mover;
    btVector3 direction;
    ClosestTieBreak ties;
};

// Solid colliders the query capsule overlaps deeper than `tolerance`.
struct PenetrationCallback : btCollisionWorld::ContactResultCallback {
    PenetrationCallback(const btCollisionObject& q, const SceneObject& self, float tol, std::vector<Penetration>& o)
        : query(q), mover(self), tolerance(tol), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderProxy* p = ProxyOf(proxy);
        return p && !p->trigger && !InSubtree(*p->owner, mover);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        const float depth = -cp.getDistance();
        if (depth <= tolerance) return 0;
        const bool queryIsA = a->getCollisionObject() == &query;
        ColliderProxy* p = ProxyOf(queryIsA ? b->getCollisionObject() : a->getCollisionObject());
        if (!p) return 0;
        const Vec3 normal = FromBt(cp.m_normalWorldOnB) * (queryIsA ? 1.0f : -1.0f);
        const Vec3 point = FromBt(queryIsA ? cp.m_positionWorldOnB : cp.getPositionWorldOnA());
        for (auto& e : out)
            if (e.proxy == p) {
                if (depth > e.depth) e = {p, depth, normal, point};
                return 0;
            }
        out.push_back({p, depth, normal, point});
        return 0;
    }
    const btCollisionObject& query;
    const SceneObject& mover;
    float tolerance;
    std::vector<Penetration>& out;
};

// Triggers a mover overlaps; the mover's own triggers (its object and below, or its body's) do not count.
struct TriggerCallback : btCollisionWorld::ContactResultCallback {
    TriggerCallback(const btCollisionObject& q, const SceneObject& self, const BodyRecord* b, std::vector<ColliderProxy*>& o)
        : query(q), mover(self), body(b), out(o) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const ColliderProxy* p = ProxyOf(proxy);
        if (!p || !p->trigger) return false;
        return body ? p->body != body : !InSubtree(*p->owner, mover);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                             const btCollisionObjectWrapper* b, int, int) override {
        if (cp.getDistance() > 0) return 0;
        ColliderProxy* p = ProxyOf(a->getCollisionObject() == &query ? b->getCollisionObject() : a->getCollisionObject());
        if (p && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
        return 0;
    }
    const btCollisionObject& query;
    const SceneObject& mover;
    const BodyRecord* body;
    std::vector<ColliderProxy*>& out;
};

} // namespace

// ---- the system --------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : m_impl(std::make_unique<Impl>(world)) {}

PhysicsWorld::~PhysicsWorld() = default;

std::vector<OverlapHit> PhysicsWorld::OverlapBox(const Vec3& center, const Vec3& halfExtents, uint32_t layerMask,
                                                 QueryTriggers triggers) {
    return m_impl->OverlapBox(center, halfExtents, layerMask, triggers);
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                           RaycastHit& hit, QueryTriggers triggers) {
    return m_impl->Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
}

Vec3 PhysicsWorld::Gravity() const { return FromBt(m_impl->dynamics.getGravity()); }

void PhysicsWorld::SetGravity(const Vec3& gravity) {
    m_impl->dynamics.setGravity(ToBt(gravity));
    for (auto& b : m_impl->bodies) b->settingsDirty = true;
}

void PhysicsWorld::SyncTransforms() { m_impl->Sync(); }

size_t PhysicsWorld::ColliderCount() const { return m_impl->entries.size(); }

size_t PhysicsWorld::TriggerPairCount() const { return m_impl->pairs.size(); }

void PhysicsWorld::FixedStep(float dt) {
    m_impl->Sync();
    m_impl->StepBodies(dt);
}

void PhysicsWorld::AfterFixedStep(float) { m_impl->UpdateTriggers(); }

// ---- colliders ---------------------------------------------------------------------------------------

PhysicsWorld::Impl::Impl(World& w)
    : world(w),
      queryDispatcher(&config),
      queries(&queryDispatcher, &queryBroadphase, &config),
      bodyDispatcher(&config),
      dynamics(&bodyDispatcher, &bodyBroadphase, &solver, &config) {
    dynamics.setGravity(btVector3(0, -9.81f, 0));
    // Colliders are refreshed one by one when their transforms change; Bullet need not walk them all.
    queries.setForceUpdateAllAabbs(false);
    dynamics.setForceUpdateAllAabbs(false);
    // No pair search on each collider update: the query world needs none, the dynamics step does its own.
    queryBroadphase.m_deferedcollide = true;
    bodyBroadphase.m_deferedcollide = true;
}

PhysicsWorld::Impl::~Impl() {
    for (auto& b : bodies) {
        if (b->inWorld) dynamics.removeRigidBody(b->body.get());
        b->rigidbody->m_record = nullptr;
    }
    for (auto& c : controllers) c->controller->m_record = nullptr;
    for (auto& p : entries) {
        Withdraw(*p);
        p->collider->m_proxy = nullptr;
    }
    for (auto& watch : watches) watch->transform->SetListener(nullptr);
}

void PhysicsWorld::Impl::Add(Collider& collider) {
    if (collider.m_proxy) return;
    auto owned = std::make_unique<ColliderProxy>();
    ColliderProxy& p = *owned;
    p.collider = &collider;
    p.owner = &collider.Owner();
    p.transform = &collider.GetTransform();
    p.id = nextId++;
    p.object.setUserIndex(kProxyTag);
    p.object.setUserPointer(&p);
    auto* controller = dynamic_cast<CharacterController*>(&collider);
    p.trigger = !controller && collider.IsTrigger();
    BuildShape(p);
    collider.m_proxy = &p;
    if (controller) {
        auto record = std::make_unique<ControllerRecord>();
        record->controller = controller;
        record->proxy = &p;
        p.controller = record.get();
        controller->m_record = record.get();
        controllers.push_back(std::move(record));
    } else if (BodyRecord* body = FindBody(p)) {
        p.body = body;
        body->attached.push_back(&p);
        body->shapeDirty = true;
    }
    // Into Bullet at the next sync, where the object is by then: a road piece placed after it was built
    // costs one insertion per collider, not an insertion and a move.
    p.index = entries.size();
    Queue(p);
    Follow(p);
    entries.push_back(std::move(owned));
}

void PhysicsWorld::Impl::Follow(ColliderProxy& p) {
    // A transform listened to by this physics has its watch as the listener: no search.
    auto* watch = dynamic_cast<TransformWatch*>(p.transform->Listener());
    if (!watch || watch->moved != &moved) {
        auto owned = std::make_unique<TransformWatch>();
        watch = owned.get();
        watch->transform = p.transform;
        watch->moved = &moved;
        watch->index = watches.size();
        p.transform->SetListener(watch);
        watches.push_back(std::move(owned));
    }
    watch->proxies.push_back(&p);
    p.watch = watch;
}

void PhysicsWorld::Impl::Unfollow(ColliderProxy& p) {
    TransformWatch* watch = p.watch;
    p.watch = nullptr;
    auto& list = watch->proxies;
    list.erase(std::remove(list.begin(), list.end(), &p), list.end());
    if (!list.empty()) return;
    watch->transform->SetListener(nullptr);
    if (watch->queued) moved.erase(std::remove(moved.begin(), moved.end(), watch), moved.end());
    const size_t index = watch->index;
    if (index + 1 != watches.size()) {
        watches[index] = std::move(watches.back());
        watches[index]->index = index;
    }
    watches.pop_back();
}

void PhysicsWorld::Impl::Remove(Collider& collider) {
    ColliderProxy* p = collider.m_proxy;
    if (!p) return;
    ErasePairs(p->id);
    if (p->body) {
        auto& list = p->body->attached;
        list.erase(std::remove(list.begin(), list.end(), p), list.end());
        p->body->shapeDirty = true;
    }
    if (p->controller) {
        p->controller->controller->m_record = nullptr;
        controllers.erase(std::find_if(controllers.begin(), controllers.end(),
                                       [p](const auto& c) { return c.get() == p->controller; }));
    }
    if (p->dirty) dirty.erase(std::remove(dirty.begin(), dirty.end(), p), dirty.end());
    Withdraw(*p);
    Unfollow(*p);
    collider.m_proxy = nullptr;
    const size_t index = p->index;
    if (index + 1 != entries.size()) {
        entries[index] = std::move(entries.back());
        entries[index]->index = index;
    }
    entries.pop_back();
}

void PhysicsWorld::Impl::Queue(ColliderProxy& proxy) {
    if (proxy.dirty) return;
    proxy.dirty = true;
    dirty.push_back(&proxy);
}

void PhysicsWorld::Impl::MarkDirty(ColliderProxy& proxy) {
    proxy.reshape = true;
    Queue(proxy);
}

void PhysicsWorld::Impl::BuildShape(ColliderProxy& p) {
    p.built = p.collider->Shape();
    p.builtScale = p.transform->LossyScale();
    p.shape = MakeShape(p.built, p.builtScale, &p.halfExtents);
    p.object.setCollisionShape(p.shape.get());
}

void PhysicsWorld::Impl::Pose(ColliderProxy& p) {
    const btTransform pose = ShapePose(p);
    if (!Placeable(*p.shape, pose)) {
        Withdraw(p);
        Refuse(p);
        return;
    }
    if (!p.inWorld && p.refused) {
        Insert(p);
        return;
    }
    if (p.inWorld && pose == p.object.getWorldTransform()) return;
    p.object.setWorldTransform(pose);
    if (!p.inWorld) return;
    queries.updateSingleAabb(&p.object);
    if (p.solid) {
        p.solid->setWorldTransform(pose);
        dynamics.updateSingleAabb(p.solid.get());
    }
}

void PhysicsWorld::Impl::Refuse(ColliderProxy& p) {
    if (p.refused) return;
    p.refused = true;
    Log::Warning("physics: the collider of " + p.owner->Path() + " is not finite or lies beyond " +
                 std::to_string(static_cast<long>(kWorldLimit)) + " units; it takes no part until it is back in range");
}

void PhysicsWorld::Impl::Insert(ColliderProxy& p) { Insert(p, ShapePose(p)); }

void PhysicsWorld::Impl::Insert(ColliderProxy& p, const btTransform& pose) {
    if (!Placeable(*p.shape, pose)) {
        Refuse(p);
        return;
    }
    p.refused = false;
    p.object.setWorldTransform(pose);
    p.object.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                               (p.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    queries.addCollisionObject(&p.object);
    if (NeedsSolid(p)) {
        p.solid = std::make_unique<btCollisionObject>();
        p.solid->setCollisionShape(p.shape.get());
        p.solid->setWorldTransform(pose);
        p.solid->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
        // Static and asleep: the step leaves it alone; Sync moves it when its transform changes.
        p.solid->setActivationState(ISLAND_SLEEPING);
        dynamics.addCollisionObject(p.solid.get(), kGroupSolid, kGroupBody);
    }
    p.inWorld = true;
}

void PhysicsWorld::Impl::Withdraw(ColliderProxy& p) {
    if (!p.inWorld) return;
    queries.removeCollisionObject(&p.object);
    if (p.solid) {
        dynamics.removeCollisionObject(p.solid.get());
        p.solid.reset();
    }
    p.inWorld = false;
}

namespace {
// Puts `items` (with their centres) in an order that inserts into a bounding volume tree as a balanced
// one: first sorted along space (each range split at its median on its longest side), then taken in
// bit-reversed index order, so that every run of inserts is spread over the whole set, forwards and
// backwards (Bullet moves settled colliders to its static tree in reverse). Inserted in road order
// instead, the tree grows as deep as the road is long and each insert walks all of it.
template <class T>
void SpreadOrder(std::vector<std::pair<Vec3, T>>& items) {
    const auto before = [](int axis) {
        return [axis](const auto& a, const auto& b) {
            return a.first[axis] != b.first[axis] ? a.first[axis] < b.first[axis] : a.second.id < b.second.id;
        };
    };
    auto sortRange = [&](auto& self, size_t lo, size_t hi) -> void {
        if (hi - lo < 2) return;
        Vec3 low(items[lo].first), high(items[lo].first);
        for (size_t i = lo + 1; i < hi; ++i) {
            low = glm::min(low, items[i].first);
            high = glm::max(high, items[i].first);
        }
        const Vec3 size = high - low;
        const int axis = size.x >= size.y && size.x >= size.z ? 0 : size.y >= size.z ? 1 : 2;
        const size_t mid = lo + (hi - lo) / 2;
        std::nth_element(items.begin() + lo, items.begin() + mid, items.begin() + hi, before(axis));
        self(self, lo, mid);
        self(self, mid + 1, hi);
    };
    sortRange(sortRange, 0, items.size());
    unsigned bits = 0;
    while ((size_t{1} << bits) < items.size()) ++bits;
    std::vector<std::pair<Vec3, T>> spread;
    spread.reserve(items.size());
    for (size_t i = 0; i < (size_t{1} << bits); ++i) {
        size_t reversed = 0;
        for (unsigned b = 0; b < bits; ++b) reversed |= ((i >> b) & 1u) << (bits - 1 - b);
        if (reversed < items.size()) spread.push_back(std::move(items[reversed]));
    }
    items = std::move(spread);
}

struct PendingInsert {
    ColliderProxy* proxy;
    btTransform pose;
    uint64_t id;
};
} // namespace

// Colliders that came together (a stage was built) go in spread over the road, so both trees stay
// balanced without rebuilding them.
void PhysicsWorld::Impl::InsertAll(const std::vector<ColliderProxy*>& fresh) {
    constexpr size_t kFewEnough = 16;  // a handful goes in as it came
    std::vector<std::pair<Vec3, PendingInsert>> items;
    items.reserve(fresh.size());
    for (ColliderProxy* p : fresh) {
        const btTransform pose = ShapePose(*p);
        // Out of range it stays out; a centre that is not finite would also break the spatial sort.
        if (!Placeable(*p->shape, pose)) {
            Refuse(*p);
            continue;
        }
        items.push_back({FromBt(pose.getOrigin()), PendingInsert{p, pose, p->id}});
    }
    if (items.size() > kFewEnough) SpreadOrder(items);
    for (const auto& [center, pending] : items) Insert(*pending.proxy, pending.pose);
}

// A changed shape or trigger flag: rebuild, and drop the pairs the old one had.
// Leaves it out of the trees when it was not in them yet: then it joins the others that came with it.
bool PhysicsWorld::Impl::Refresh(ColliderProxy& p) {
    const bool trigger = !p.controller && p.collider->IsTrigger();
    if (trigger != p.trigger) ErasePairs(p.id);
    const bool wasIn = p.inWorld;
    Withdraw(p);
    p.trigger = trigger;
    BuildShape(p);
    if (wasIn) Insert(p);
    if (p.body) p.body->shapeDirty = true;
    return wasIn;
}

void PhysicsWorld::Impl::Sync() {
    if (!dirty.empty()) {
        auto list = std::move(dirty);
        dirty.clear();
        std::vector<ColliderProxy*> fresh;
        for (ColliderProxy* p : list) {
            p->dirty = false;
            if (p->reshape || p->transform->LossyScale() != p->builtScale) {
                p->reshape = false;
                if (!Refresh(*p)) fresh.push_back(p);
            } else if (!p->inWorld) {
                fresh.push_back(p);
            }
            p->version = p->transform->WorldVersion();
        }
        InsertAll(fresh);
    }
    // Reading a transform's matrix tells no listener, so nothing joins the list while it is walked.
    auto list = std::move(moved);
    moved.clear();
    for (TransformWatch* watch : list) {
        watch->queued = false;
        const uint64_t version = watch->transform->WorldVersion();
        for (ColliderProxy* p : watch->proxies) {
            if (p->version == version) continue;
            p->version = version;
            if (p->transform->LossyScale() != p->builtScale) {
                Withdraw(*p);
                BuildShape(*p);
                Insert(*p);
                if (p->body) p->body->shapeDirty = true;
            } else {
                Pose(*p);
            }
        }
    }
    list.clear();
    if (moved.empty()) moved.swap(list);  // keep the storage
}

Vec3 PhysicsWorld::Impl::RefineNormal(const ColliderProxy& p, const Vec3& point, const Vec3& normal) const {
    if (p.built.kind != ColliderShape::Kind::Box) return normal;
    const btTransform& pose = p.object.getWorldTransform();
    const Vec3 local = FromBt(pose.invXform(ToBt(point)));
    const Vec3 half = p.halfExtents;
    const float margin = p.shape->getMargin();
    int face = 0;
    for (int i = 1; i < 3; ++i)
        if (std::abs(local[i]) - half[i] > std::abs(local[face]) - half[face]) face = i;
    if (std::abs(local[face]) < half[face] - 1e-3f) return normal;  // not on the surface
    for (int j = 0; j < 3; ++j)
        if (j != face && std::abs(local[j]) > half[j] - margin) return normal;  // on a rounded edge
    Vec3 axisLocal(0);
    axisLocal[face] = local[face] > 0 ? 1.0f : -1.0f;
    const Vec3 faceNormal = glm::normalize(FromBt(pose.getBasis() * ToBt(axisLocal)));
    return glm::dot(faceNormal, normal) > 0.99f ? faceNormal : normal;
}

// ---- controller queries ------------------------------------------------------------------------------

CapsuleDims PhysicsWorld::Impl::Dims(const CharacterController& c) const {
    const Transform& t = c.GetTransform();
    const Vec3 s = t.LossyScale();
    const Vec3 a{std::abs(s.x), std::abs(s.y), std::abs(s.z)};
    CapsuleDims d;
    d.radius = std::max(1e-4f, std::abs(c.Radius()) * std::max(a.x, a.z));
    d.segmentHalf = std::max(0.0f, std::abs(c.Height()) * a.y * 0.5f - d.radius);
    d.skin = std::max(1e-4f, c.SkinWidth());
    d.offset = std::min(kContactOffset, d.skin * 0.5f);
    d.center = t.TransformPoint(c.Center());
    return d;
}

void PhysicsWorld::Impl::PrepareQuery(ControllerRecord& r, const CapsuleDims& d) {
    const float radius = d.radius + d.skin - d.offset;
    if (!r.queryShape || radius != r.queryRadius || d.segmentHalf != r.querySegment) {
        r.queryShape = std::make_unique<btCapsuleShape>(radius, 2 * d.segmentHalf);
        r.query.setCollisionShape(r.queryShape.get());
        r.queryRadius = radius;
        r.querySegment = d.segmentHalf;
    }
    r.query.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(d.center)));
}

SweepResult PhysicsWorld::Impl::Sweep(ControllerRecord& r, const Vec3& from, const Vec3& delta) {
    SweepResult result;
    const float length = glm::length(delta);
    if (length < kMinMove) return result;
    const btTransform a(btQuaternion::getIdentity(), ToBt(from));
    const btTransform b(btQuaternion::getIdentity(), ToBt(from + delta));
    SweepCallback callback(a.getOrigin(), b.getOrigin(), *r.proxy->owner);
    queries.convexSweepTest(r.queryShape.get(), a, b, callback);
    ColliderProxy* p = callback.hasHit() ? ProxyOf(callback.m_hitCollisionObject) : nullptr;
    if (!p) return result;
    result.hit = true;
    result.fraction = callback.Fraction();
    result.point = FromBt(callback.m_hitPointWorld);
    result.normal = RefineNormal(*p, result.point, glm::normalize(FromBt(callback.m_hitNormalWorld)));
    result.proxy = p;
    return result;
}

void PhysicsWorld::Impl::Penetrations(ControllerRecord& r, const CapsuleDims& d, std::vector<Penetration>& out) {
    PrepareQuery(r, d);
    PenetrationCallback callback(r.query, *r.proxy->owner, kPenetrationTolerance, out);
    queries.contactTest(&r.query, callback);
    // In registration order, not the tree's: of equally deep ones the first registered is resolved first.
    std::sort(out.begin(), out.end(), [](const Penetration& a, const Penetration& b) { return a.proxy->id < b.proxy->id; });
}

Vec3 PhysicsWorld::Impl::SupportNormal(const ColliderProxy& p, const Vec3& point, const Vec3& normal) const {
    if (p.built.kind != ColliderShape::Kind::Box) return normal;
    const btTransform& pose = p.object.getWorldTransform();
    const Vec3 local = FromBt(pose.invXform(ToBt(point)));
    const float band = p.shape->getMargin() + 1e-3f;
    Vec3 best = normal;
    float bestUp = -2;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(local[i]) < p.halfExtents[i] - band) continue;  // not on this face's plane
        Vec3 axisLocal(0);
        axisLocal[i] = local[i] > 0 ? 1.0f : -1.0f;
        const Vec3 face = glm::normalize(FromBt(pose.getBasis() * ToBt(axisLocal)));
        if (face.y > bestUp) bestUp = face.y, best = face;
    }
    return best;
}

// ---- rigid bodies ------------------------------------------------------------------------------------

BodyRecord* PhysicsWorld::Impl::FindBody(const ColliderProxy& p) const {
    if (bodies.empty()) return nullptr;
    // Only objects that carry a body are searched for it: a road holds thousands of colliders and one body.
    const auto carries = [this](const SceneObject* o) {
        return std::any_of(bodies.begin(), bodies.end(), [o](const auto& b) { return b->owner == o; });
    };
    for (const SceneObject* o = p.owner; o; o = o->Parent()) {
        if (!carries(o)) continue;
        for (const auto& c : o->Components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->m_record) return rb->m_record;
    }
    return nullptr;
}

void PhysicsWorld::Impl::Reattach(ColliderProxy& p, BodyRecord* body) {
    if (p.body == body) return;
    if (p.body) {
        auto& list = p.body->attached;
        list.erase(std::remove(list.begin(), list.end(), &p), list.end());
        p.body->shapeDirty = true;
    }
    p.body = body;
    if (body) {
        body->attached.push_back(&p);
        body->shapeDirty = true;
    }
    ErasePairs(p.id);  // it moves with another body now, or stops being a mover
    if (p.inWorld && NeedsSolid(p) != bool(p.solid)) {
        Withdraw(p);
        Insert(p);
    }
}

void PhysicsWorld::Impl::AddBody(Rigidbody& rigidbody) {
    if (rigidbody.m_record) return;
    auto record = std::make_unique<BodyRecord>();
    record->rigidbody = &rigidbody;
    record->owner = &rigidbody.Owner();
    record->transform = &rigidbody.GetTransform();
    record->id = nextId++;
    rigidbody.m_record = record.get();
    BodyRecord* raw = record.get();
    bodies.push_back(std::move(record));
    for (auto& owned : entries) {
        ColliderProxy& p = *owned;
        if (!p.controller && InSubtree(*p.owner, *raw->owner)) Reattach(p, FindBody(p));
    }
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rigidbody) {
    BodyRecord* record = rigidbody.m_record;
    if (!record) return;
    rigidbody.m_record = nullptr;  // FindBody now skips it
    if (record->inWorld) dynamics.removeRigidBody(record->body.get());
    const auto attached = record->attached;
    for (ColliderProxy* p : attached) Reattach(*p, FindBody(*p));
    bodies.erase(std::find_if(bodies.begin(), bodies.end(), [record](const auto& b) { return b.get() == record; }));
}

void PhysicsWorld::Impl::BuildBody(BodyRecord& r) {
    if (r.inWorld) {
        dynamics.removeRigidBody(r.body.get());
        r.inWorld = false;
    }
    // Child shapes relative to the body's object, from each solid collider's current placement.
    auto compound = std::make_unique<btCompoundShape>();
    std::vector<std::unique_ptr<btCollisionShape>> children;
    const Quat inverse = glm::inverse(r.transform->Rotation());
    const Vec3 origin = r.transform->Position();
    auto attached = r.attached;
    std::sort(attached.begin(), attached.end(), [](auto* a, auto* b) { return a->id < b->id; });
    for (ColliderProxy* p : attached) {
        if (p->trigger) continue;
        auto child = MakeShape(p->built, p->builtScale, nullptr);
        if (!Placeable(*child, ShapePose(*p))) continue;  // out of range: no part of the body
        const Quat rotation = p->built.upright ? Quat(1, 0, 0, 0) : p->transform->Rotation();
        const Vec3 center = p->transform->TransformPoint(p->built.center);
        compound->addChildShape(btTransform(ToBt(inverse * rotation), ToBt(inverse * (center - origin))), child.get());
        children.push_back(std::move(child));
    }
    if (!r.empty) r.empty = std::make_unique<btEmptyShape>();
    btCollisionShape* shape = children.empty() ? static_cast<btCollisionShape*>(r.empty.get()) : compound.get();
    if (!r.body) {
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, shape);
        r.body = std::make_unique<btRigidBody>(info);
        r.body->setUserIndex(0);
    } else {
        r.body->setCollisionShape(shape);
    }
    r.compound = std::move(compound);  // after the body points at the new one
    r.childShapes = std::move(children);
    r.shapeDirty = false;
    r.settingsDirty = true;
}

void PhysicsWorld::Impl::ApplyBodySettings(BodyRecord& r) {
    if (r.inWorld) {
        dynamics.removeRigidBody(r.body.get());
        r.inWorld = false;
    }
    const Rigidbody& rb = *r.rigidbody;
    btRigidBody& body = *r.body;
    r.kinematic = rb.IsKinematic();
    const float mass = r.kinematic ? 0.0f : std::max(rb.Mass(), 1e-4f);
    btVector3 inertia(0, 0, 0);
    if (!r.kinematic && !r.childShapes.empty()) body.getCollisionShape()->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
    int flags = body.getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (r.kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    body.setCollisionFlags(flags);
    body.setFlags(rb.UseGravity() ? 0 : BT_DISABLE_WORLD_GRAVITY);
    body.setGravity(rb.UseGravity() && !r.kinematic ? dynamics.getGravity() : btVector3(0, 0, 0));
    body.setActivationState(DISABLE_DEACTIVATION);
    if (r.kinematic) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }
    body.setWorldTransform(btTransform(ToBt(r.transform->Rotation()), ToBt(r.transform->Position())));
    r.poseVersion = r.transform->WorldVersion();
    dynamics.addRigidBody(&body, kGroupBody, kGroupSolid | kGroupBody);
    r.inWorld = true;
    r.settingsDirty = false;
}

void PhysicsWorld::Impl::StepBodies(float dt) {
    if (bodies.empty()) return;
    for (auto& owned : bodies) {
        BodyRecord& r = *owned;
        if (r.shapeDirty) BuildBody(r);
        if (r.settingsDirty) ApplyBodySettings(r);
        // Kinematic bodies follow their transforms; a dynamic one moved by code jumps there.
        const uint64_t version = r.transform->WorldVersion();
        if (version != r.poseVersion) {
            r.body->setWorldTransform(btTransform(ToBt(r.transform->Rotation()), ToBt(r.transform->Position())));
            r.poseVersion = version;
        }
        Rigidbody& rb = *r.rigidbody;
        if (rb.m_velocitySet && !r.kinematic) {
            r.body->setLinearVelocity(ToBt(rb.m_velocity));
            rb.m_velocitySet = false;
        }
    }
    const bool anyDynamic = std::any_of(bodies.begin(), bodies.end(), [](const auto& b) { return b->inWorld && !b->kinematic; });
    if (!anyDynamic) {
        // Kinematic bodies alone meet nothing that answers, and the step walks every solid of the road:
        // keep only what it would have kept, the velocity each body's move gives it for a later fall.
        for (auto& owned : bodies)
            if (owned->inWorld) owned->body->saveKinematicState(dt);
        return;
    }
    dynamics.stepSimulation(dt, 0, dt);  // no sub-steps: the world's fixed step is the step
    for (auto& owned : bodies) {
        BodyRecord& r = *owned;
        if (r.kinematic) continue;
        const btTransform& pose = r.body->getWorldTransform();
        r.transform->SetPosition(FromBt(pose.getOrigin()));
        r.transform->SetRotation(FromBt(pose.getRotation()));
        r.poseVersion = r.transform->WorldVersion();
        r.rigidbody->m_velocity = FromBt(r.body->getLinearVelocity());
    }
}

// ---- triggers ----------------------------------------------------------------------------------------

void PhysicsWorld::Impl::ErasePairs(uint64_t id) {
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [id](const TriggerPair& p) { return p.triggerId == id || p.moverId == id; }),
                pairs.end());
}

bool PhysicsWorld::Impl::HasPair(uint64_t triggerId, uint64_t moverId) const {
    TriggerPair key;
    key.triggerId = triggerId;
    key.moverId = moverId;
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key);
    return it != pairs.end() && it->SameAs(key);
}

void PhysicsWorld::Impl::UpdateTriggers() {
    Sync();
    std::vector<TriggerPair> current;
    std::vector<ColliderProxy*> found;
    auto collect = [&](ColliderProxy& mover) {
        for (ColliderProxy* t : found) {
            TriggerPair pair;
            pair.triggerId = t->id;
            pair.moverId = mover.id;
            pair.trigger = Ref<Collider>(t->collider);
            pair.mover = Ref<Collider>(mover.collider);
            current.push_back(std::move(pair));
        }
        found.clear();
    };
    for (auto& c : controllers) {
        const CapsuleDims dims = Dims(*c->controller);
        PrepareQuery(*c, dims);
        TriggerCallback callback(c->query, *c->proxy->owner, nullptr, found);
        queries.contactTest(&c->query, callback);
        collect(*c->proxy);
    }
    for (auto& b : bodies)
        for (ColliderProxy* p : b->attached) {
            if (p->trigger) continue;
            TriggerCallback callback(p->object, *p->owner, b.get(), found);
            queries.contactTest(&p->object, callback);
            collect(*p);
        }
    std::sort(current.begin(), current.end());

    struct Event {
        bool enter;
        TriggerPair pair;
    };
    std::vector<Event> events;
    size_t i = 0, j = 0;
    while (i < pairs.size() || j < current.size()) {
        if (j == current.size() || (i < pairs.size() && pairs[i] < current[j])) {
            events.push_back({false, pairs[i++]});
        } else if (i == pairs.size() || current[j] < pairs[i]) {
            events.push_back({true, current[j++]});
        } else {
            ++i, ++j;
        }
    }
    pairs = std::move(current);
    // Leaving first, then entering; a handler may destroy or deactivate anything, so each call checks
    // that both colliders are still in the physics, and an enter that its pair lost is skipped.
    std::stable_partition(events.begin(), events.end(), [](const Event& e) { return !e.enter; });
    for (const Event& e : events) {
        const TriggerPair& p = e.pair;
        for (int side = 0; side < 2; ++side) {
            if (!Holds(p.trigger.Get(), p.triggerId) || !Holds(p.mover.Get(), p.moverId)) break;
            if (e.enter && !HasPair(p.triggerId, p.moverId)) break;
            const Ref<Collider>& self = side == 0 ? p.trigger : p.mover;
            const Ref<Collider>& other = side == 0 ? p.mover : p.trigger;
            CallComponents(self->Owner(), self, other, [&](Component& c) {
                if (e.enter)
                    c.OnTriggerEnter(*other);
                else
                    c.OnTriggerExit(*other);
            });
        }
    }
}

// ---- raycasts ----------------------------------------------------------------------------------------

bool PhysicsWorld::Impl::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask,
                                 RaycastHit& hit, QueryTriggers triggers) {
    Sync();
    const float length = glm::length(direction);
    if (!(length > 1e-12f) || !(maxDistance > 0) || entries.empty()) return false;
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(origin.z)) return false;
    const Vec3 dir = direction / length;
    float reach = maxDistance;
    if (!std::isfinite(reach)) {
        // Nothing lies beyond the far corner of everything in the world.
        btVector3 low, high;
        queryBroadphase.getBroadphaseAabb(low, high);
        const Vec3 center = FromBt((low + high) * 0.5f);
        reach = glm::length(origin - center) + glm::length(FromBt(high - low)) * 0.5f + 1.0f;
    }
    const btVector3 from = ToBt(origin);
    const btVector3 to = ToBt(origin + dir * reach);
    RayCallback callback(from, to, layerMask, triggers == QueryTriggers::Collide);
    queries.rayTest(from, to, callback);
    if (!callback.hasHit()) return false;
    ColliderProxy* p = ProxyOf(callback.m_collisionObject);
    if (!p) return false;
    float distance = callback.Fraction() * reach;
    Vec3 normal = glm::normalize(FromBt(callback.m_hitNormalWorld));
    if (reach > kRefineRayLength && p->built.kind != ColliderShape::Kind::Box) {  // boxes are met exactly
        // A fraction of a long ray is coarse; a short ray across the surface found gives the exact spot.
        const float start = std::max(0.0f, distance - 1.0f);
        const btVector3 a = ToBt(origin + dir * start);
        const btVector3 b = ToBt(origin + dir * (distance + 1.0f));
        btCollisionWorld::ClosestRayResultCallback fine(a, b);
        btTransform fromT(btQuaternion::getIdentity(), a), toT(btQuaternion::getIdentity(), b);
        btCollisionWorld::rayTestSingle(fromT, toT, &p->object, p->object.getCollisionShape(),
                                        p->object.getWorldTransform(), fine);
        if (fine.hasHit()) {
            distance = start + fine.m_closestHitFraction * (distance + 1.0f - start);
            normal = glm::normalize(FromBt(fine.m_hitNormalWorld));
        }
    }
    hit.distance = distance;
    hit.point = origin + dir * distance;
    hit.normal = RefineNormal(*p, hit.point, normal);
    hit.collider = p->collider;
    hit.gameObject = p->owner;
    return true;
}

// ---- region queries ----------------------------------------------------------------------------------

std::vector<OverlapHit> PhysicsWorld::Impl::OverlapBox(const Vec3& center, const Vec3& halfExtents, uint32_t layerMask,
                                                       QueryTriggers triggers) {
    Sync();
    std::vector<OverlapHit> out;
    if (!(halfExtents.x >= 0 && halfExtents.y >= 0 && halfExtents.z >= 0)) return out;
    const btVector3 low = ToBt(center - halfExtents), high = ToBt(center + halfExtents);
    struct Collect : btBroadphaseAabbCallback {
        std::vector<ColliderProxy*> found;
        bool process(const btBroadphaseProxy* proxy) override {
            if (ColliderProxy* p = ProxyOf(proxy)) found.push_back(p);
            return true;
        }
    } collect;
    queryBroadphase.aabbTest(low, high, collect);
    // The broadphase keeps padded bounds; the shape's own bounds decide.
    std::sort(collect.found.begin(), collect.found.end(), [](const ColliderProxy* a, const ColliderProxy* b) { return a->id < b->id; });
    for (ColliderProxy* p : collect.found) {
        if (!p->inWorld || (p->trigger && triggers == QueryTriggers::Ignore)) continue;
        const int layer = p->owner->Layer();
        if (layer < 0 || layer >= 32 || !((layerMask >> layer) & 1u)) continue;
        btVector3 a, b;
        p->object.getCollisionShape()->getAabb(p->object.getWorldTransform(), a, b);
        if (a.x() > high.x() || b.x() < low.x() || a.y() > high.y() || b.y() < low.y() || a.z() > high.z() || b.z() < low.z())
            continue;
        out.push_back({p->collider, p->owner, FromBt(a), FromBt(b)});
    }
    return out;
}

} // namespace mp
