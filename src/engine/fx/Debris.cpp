// Debris pieces: the burst, the flight with bounces on the ground, and the shrinking away.
#include "engine/fx/Debris.h"

#include "engine/assets/Fields.h"
#include "engine/core/Random.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>

namespace mp {

// Throws out a set of child objects once in OnStart, then moves them itself in Update. The burst
// and outside callers both go through AddPiece, which keeps the motion in a Piece, and Place
// copies that to the object. The pieces share one m_age, so a piece added late gets only what is
// left of the lifetime.
MP_REGISTER_COMPONENT(Debris);

namespace {
// Bounces slower than this leave the piece lying on the ground.
constexpr float kRestSpeed = 0.8f;

// A seed from where and when the burst happens: the same burst every run, and none of the world's draws.
uint32_t SeedOf(const Vec3& p, uint64_t frame) {
    uint32_t h = 2166136261u;
    for (float f : {p.x, p.y, p.z}) {
        h ^= static_cast<uint32_t>(static_cast<int32_t>(std::lround(f * 1000)));
        h *= 16777619u;
    }
    h ^= static_cast<uint32_t>(frame);
    return h * 16777619u;
}
} // namespace

float Debris::Shrink() const {
    if (lifetime <= 0) return 0;
    // Maps the last third onto 0..1: with lifetime 1, age 0.5 gives -0.5 and full size, age 5/6
    // gives 0.5 and half size.
    const float t = (m_age / lifetime - 2.0f / 3.0f) * 3.0f;
    if (t <= 0) return 1;
    if (t >= 1) return 0;
    return 1 - t * t * (3 - 2 * t);
}

void Debris::AddPiece(std::shared_ptr<Mesh> mesh, std::vector<std::shared_ptr<Material>> pieceMaterials, const Vec3& position,
                      const Quat& rotation, const Vec3& scale, const Vec3& velocity, const Vec3& spinAxis, float spinDegrees) {
    if (!mesh || pieceMaterials.empty()) return;
    SceneObject* o = GetWorld().CreateObject("Piece", &Owner());
    o->SetLayer(Owner().Layer());
    auto* r = o->AddComponent<MeshRenderer>();
    r->castShadow = false;
    r->mesh = mesh;
    r->SetSharedMaterials(std::move(pieceMaterials));
    Piece p;
    p.object = Ref<SceneObject>(o);
    p.position = position;
    p.velocity = velocity;
    p.rotation = rotation;
    p.scale = scale;
    const float len = glm::length(spinAxis);
    p.spinAxis = len > 1e-6f ? spinAxis / len : Vec3(0, 1, 0);
    p.spinSpeed = spinDegrees;
    const Vec3 size = mesh->ComputeBounds().Size() * glm::abs(scale);
    // Half the smallest side, so a flat piece lies close to the ground: sides 0.4, 0.8 and 0.2
    // give 0.1. The abs above keeps mirrored scales positive.
    p.radius = std::min({size.x, size.y, size.z}) * 0.5f;
    Place(p, 1);
    m_pieces.push_back(std::move(p));
}

void Debris::OnStart() {
    if (m_burst) return;
    m_burst = true;
    // An empty list would also make the modulo in the loop divide by zero.
    if (meshes.empty() || materials.empty()) return;
    Random rng(SeedOf(GetTransform().Position(), static_cast<uint64_t>(GetWorld().Time().frameCount)));
    const Vec3 origin = GetTransform().Position() + center;
    const float cosMax = std::cos(std::clamp(spread, 0.0f, 180.0f) * kDegToRad);
    for (int i = 0; i < count; ++i) {
        // Uniform in the cosine, which spreads directions evenly over the cap instead of crowding
        // them round the up axis. For spread 70 cosMax is about 0.342, so a draw of 0.5 gives
        // 0.671, about 48 degrees.
        const float cosTheta = 1 - rng.Value() * (1 - cosMax);
        const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
        const float phi = rng.Range(0.0f, 6.2831853f);
        const Vec3 dir(sinTheta * std::cos(phi), cosTheta, sinTheta * std::sin(phi));
        const Vec3 axis(rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f), rng.Range(-1.0f, 1.0f));
        // The small z offset keeps normalize from dividing by zero when the drawn axis is zero.
        const Quat turn = glm::angleAxis(rng.Range(0.0f, 6.2831853f), glm::normalize(axis + Vec3(0, 0, 1e-3f)));
        const float size = rng.Range(sizeMin, sizeMax);
        // Pieces a little flatter or longer than each other, not all the same ball.
        const Vec3 scale = size * Vec3(rng.Range(0.75f, 1.25f), rng.Range(0.7f, 1.1f), rng.Range(0.75f, 1.25f));
        AddPiece(meshes[static_cast<size_t>(i) % meshes.size()], {materials[static_cast<size_t>(i) % materials.size()]},
                 origin + dir * (shapeRadius * rng.Value()), turn, scale, dir * rng.Range(speedMin, speedMax), axis,
                 rng.Range(0.3f, 1.0f) * spin);
    }
}

void Debris::Place(Piece& p, float shrink) {
    SceneObject* o = p.object.Get();
    if (!o) return;
    Transform& t = o->GetTransform();
    t.SetPosition(p.position);
    t.SetRotation(p.rotation);
    t.SetLocalScale(p.scale * shrink);
}

void Debris::Update() {
    const float dt = GetWorld().Time().deltaTime;
    m_age += dt;
    const float ground = GetTransform().Position().y + groundOffset;
    const float shrink = Shrink();
    for (Piece& p : m_pieces) {
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
        const float floor = ground + p.radius * shrink;
        if (p.position.y < floor) {
            p.position.y = floor;
            if (p.velocity.y < 0) {
                // A bounce: most of the fall is lost, and sliding and tumbling slow down with it.
                p.velocity.y = -p.velocity.y * bounce;
                // With bounce 0.35 a fall at 4 rebounds at 1.4, while one at 2 would give 0.7 and
                // is stopped. Gravity pushes a resting piece into the ground again on the next
                // frames, so the damping below repeats and soon ends the slide.
                if (p.velocity.y < kRestSpeed) p.velocity.y = 0;
                p.velocity.x *= 0.55f;
                p.velocity.z *= 0.55f;
                p.spinSpeed *= 0.5f;
            }
        }
        // Multiplying on the left turns the piece about a fixed world axis; on the right it would
        // turn about the piece's own.
        p.rotation = glm::angleAxis(p.spinSpeed * kDegToRad * dt, p.spinAxis) * p.rotation;
        Place(p, shrink);
    }
    // Shrink has reached 0 by now, so nothing visibly vanishes. With destroyWhenDone off the
    // pieces stay, at zero scale.
    if (m_age >= lifetime && destroyWhenDone) GetWorld().Destroy(&Owner());
}

} // namespace mp
