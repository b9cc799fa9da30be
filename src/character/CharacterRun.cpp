// Running and steering: the move of each frame, the body's lean, following the right-hand wall.
#include "character/MyCharacterControl.h"

#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenShortcuts.h"

#include <cmath>

using namespace mp;

void MyCharacterControl::UpdateMove() {
    const Pointer& pointer = GetWorld().Input();
    if (pointer.down && !m_mouseHold) {
        m_mouseHold = true;
        // Sampling at the press makes the first delta zero; otherwise the runner would jump by the
        // distance from where the last drag ended.
        m_mousePostion = Vec3(pointer.position, 0);
    } else if (pointer.up) {
        m_mouseHold = false;
    }

    float speed;
    // Anger is tested first, so it overrides slow floors. With m_runSpeed at 5 the speeds are 7.5
    // angry, 5 normal and 3 on a slow floor.
    if (m_bAngry) speed = m_runSpeed * 1.5f;
    else if (m_nSlowFloor < 1) speed = m_runSpeed;
    else speed = 3.0f;
    Transform& root = GetTransform();
    m_currentDirection = root.Forward() * speed;
    m_currentDirection.y = -10;

    const float dt = GetWorld().Time().deltaTime;
    float delta = 0;
    if (m_mouseHold) {
        Camera* camera = Camera::Main(GetWorld());
        const Vec2 now = pointer.position;
        if (camera) {
            const float previousX = camera->ScreenToViewportPoint(m_mousePostion).x;
            const float currentX = camera->ScreenToViewportPoint(Vec3(now, 0)).x;
            delta = currentX - previousX;
        }
        m_mousePostion = Vec3(now, 0);
        // A frame of zero time moves nothing; the division would only make NaNs.
        if (dt > 0) m_currentDirection += root.Right() * (delta * 3.5f * m_runSpeed) / dt;
    }
    if (m_characterController) m_characterController->Move(m_currentDirection * dt);
    if (IsDestroyed()) return;
    UpdateRotation(delta);
}

void MyCharacterControl::UpdateRotation(float delta) {
    if (!bodyTransform) return;
    const float yaw = delta == 0 ? 0.0f : delta > 0 ? 60.0f : -60.0f;
    DOLocalRotate(bodyTransform->GetTransform(), {0, yaw, 0}, 0.2f);
}

bool MyCharacterControl::CastWallRay(RaycastHit& hit) const {
    const Transform& root = GetTransform();
    const Vec3 pos = root.Position();
    static const uint32_t mask = Layers::Mask({"CameraRay"});
    // The ray starts at a fixed height of 1, whatever the runner's own height, and meets only the
    // CameraRay layer.
    return Physics::Raycast(Vec3(pos.x, 1.0f, pos.z), root.Right(), 10.0f, mask, hit);
}

Vec3 MyCharacterControl::FollowPointFor(const RaycastHit& hit) const { return hit.point - GetTransform().Right() * 3.0f; }

void MyCharacterControl::UpdateWallRay() {
    Transform& root = GetTransform();
    RaycastHit hit;
    if (!CastWallRay(hit)) return;
    if (myFollow) myFollow->GetTransform().SetPosition(FollowPointFor(hit));
    const Vec3 f = root.Forward();
    const Vec3 n = hit.normal;
    // Removes from the heading its part along the normal: f (0.6, 0, 0.8) against n (-1, 0, 0)
    // leaves (0, 0, 0.8), a yaw of 0.
    const Vec3 along = glm::cross(n, glm::cross(f, n));
    // Heading straight at the wall leaves no direction along it, so the present yaw is kept.
    if (glm::length(along) < 1e-6f) return;
    // The yaw of a rotation looking along the wall (its up being the normal) is the heading of `along`.
    const float yaw = WrapDegrees(std::atan2(along.x, along.z) * kRadToDeg);
    DOLocalRotate(root, {0, yaw, 0}, 0.2f);
}
