// CharacterController: an upright capsule moved by offsets with collide-and-slide, reporting what it
// touches during the move, and ControllerColliderHit, the record of one touch.
#pragma once
#include "engine/physics/Collider.h"

#include <cstdint>

namespace mp {

class CharacterController;

// One solid collider touched during CharacterController::Move.
struct ControllerColliderHit {
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    SceneObject* gameObject = nullptr;  // the touched collider's object
    Vec3 point{0, 0, 0};                // on the touched surface
    Vec3 normal{0, 0, 0};               // of the touched surface, pointing toward the controller
    Vec3 moveDirection{0, 0, 0};        // unit direction of the motion that touched
    float moveLength = 0;               // how far that motion went before touching
};

// Which parts of the capsule touched something during the last move.
enum class CollisionFlags : uint32_t { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool Any(CollisionFlags f) { return f != CollisionFlags::None; }

namespace detail {
struct ControllerRecord;
class ControllerMove;
}

// The capsule keeps `skinWidth` between itself and what it touches; a touch is reported when that skin
// meets a solid collider. Triggers never block it. Each touched collider is reported once per Move, in
// the order touched, to OnControllerColliderHit of every component of the controller's object, inside
// Move; a handler may destroy the touched object or the controller's own object.
class CharacterController : public Collider {
    MP_COMPONENT(CharacterController)
public:
    ~CharacterController() override;

    // Moves by `motion` (world units), sliding along what it touches. Does nothing while the controller
    // is disabled, its object inactive or destroyed.
    CollisionFlags Move(const Vec3& motion);

    bool IsGrounded() const { return m_isGrounded; }
    CollisionFlags Flags() const { return m_flags; }
    // Displacement of the last move over the frame time.
    Vec3 Velocity() const { return m_velocity; }

    float Radius() const { return m_radius; }
    void SetRadius(float radius);
    float Height() const { return m_height; }
    void SetHeight(float height);
    const Vec3& Center() const { return m_center; }
    void SetCenter(const Vec3& center);
    float SkinWidth() const { return m_skinWidth; }
    void SetSkinWidth(float skinWidth);
    // Ledges up to this height above the feet are climbed.
    float StepOffset() const { return m_stepOffset; }
    void SetStepOffset(float stepOffset) { m_stepOffset = stepOffset; }
    // Steepest walkable slope in degrees; steeper surfaces act as walls.
    float SlopeLimit() const { return m_slopeLimit; }
    void SetSlopeLimit(float degrees) { m_slopeLimit = degrees; }

    ColliderShape Shape() const override;

    template <class V>
    void Fields(V& v) {
        v("radius", m_radius);
        v("height", m_height);
        v("center", m_center);
        v("skinWidth", m_skinWidth);
        v("stepOffset", m_stepOffset);
        v("slopeLimit", m_slopeLimit);
    }

private:
    friend struct PhysicsWorld::Impl;
    friend class detail::ControllerMove;

    float m_radius = 0.5f;
    float m_height = 2;
    Vec3 m_center{0, 0, 0};
    float m_skinWidth = 0.08f;
    float m_stepOffset = 0.3f;
    float m_slopeLimit = 45;
    bool m_isGrounded = false;
    CollisionFlags m_flags = CollisionFlags::None;
    Vec3 m_velocity{0, 0, 0};
    detail::ControllerRecord* m_record = nullptr;
};

} // namespace mp
