// PhysicsWorld: the world's physics system (colliders, rigid bodies, the character controllers' sweeps,
// trigger enter/exit, raycasts), and RaycastHit.
#pragma once
#include "engine/core/Math.h"
#include "engine/scene/World.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace mp {

class CharacterController;
class Collider;
class Rigidbody;

struct RaycastHit {
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 0, 0};
    float distance = 0;
    Collider* collider = nullptr;       // valid until the collider is destroyed; do not keep
    SceneObject* gameObject = nullptr;  // the collider's object
};

enum class QueryTriggers { Ignore, Collide };

// A collider whose world bounds meet a query box, with those bounds.
struct OverlapHit {
    Collider* collider = nullptr;       // valid until the collider is destroyed; do not keep
    SceneObject* gameObject = nullptr;  // the collider's object
    Vec3 boundsMin{0, 0, 0};
    Vec3 boundsMax{0, 0, 0};
};

// Obtained with world.System<PhysicsWorld>(). Bullet's objects follow their scene objects: a query or a
// step first brings every collider whose transform changed up to date, so colliders moved by code, a
// tween or a parent are seen at once; when no transform changed anywhere, that costs nothing.
class PhysicsWorld : public WorldSystem {
public:
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Every layer but "Ignore Raycast".
    static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);

    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // Closest collider on `layerMask` along the ray within `maxDistance` (which may be infinite).
    // Colliders the ray starts inside are not hit; triggers only when asked.
    bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                 QueryTriggers triggers = QueryTriggers::Ignore);

    // Every collider on `layerMask` whose world-aligned bounds meet the world-aligned box, in registration
    // order (deterministic); triggers only when asked. What looks at a region (a player scanning the road
    // ahead, a level checker) asks this and then reads the colliders' own shapes.
    std::vector<OverlapHit> OverlapBox(const Vec3& center, const Vec3& halfExtents, uint32_t layerMask,
                                       QueryTriggers triggers = QueryTriggers::Ignore);

    Vec3 Gravity() const;
    void SetGravity(const Vec3& gravity);
    // Brings Bullet in step with the scene now; queries and steps do it themselves.
    void SyncTransforms();

    // Counts for tests and the benchmark.
    size_t ColliderCount() const;
    size_t TriggerPairCount() const;

    // Dynamics step: kinematic bodies follow their transforms, dynamic ones are simulated and written back.
    void FixedStep(float dt) override;
    // Trigger enter/exit between triggers and the controllers or rigid bodies, against the last step.
    void AfterFixedStep(float dt) override;

    // The Bullet side, complete only inside the physics sources.
    struct Impl;
    Impl& Internal() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// Shorthands on the current world's physics.
class Physics {
public:
    static constexpr float kInfinity = PhysicsWorld::kInfinity;
    static constexpr uint32_t kDefaultRaycastLayers = PhysicsWorld::kDefaultRaycastLayers;

    static bool Raycast(const Vec3& origin, const Vec3& direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                        QueryTriggers triggers = QueryTriggers::Ignore) {
        return World::Current().System<PhysicsWorld>().Raycast(origin, direction, maxDistance, layerMask, hit, triggers);
    }
    static bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                        uint32_t layerMask = kDefaultRaycastLayers) {
        return Raycast(origin, direction, maxDistance, layerMask, hit);
    }
};

} // namespace mp
