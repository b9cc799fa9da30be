// CharacterController: collide-and-slide on Bullet's convex sweeps with a skin, a depenetration pass before
// each move, slopes, steps, and touch reports delivered inside Move.
#include "engine/physics/CharacterController.h"

#include "engine/assets/Fields.h"
#include "engine/physics/BulletBridge.h"

#include <algorithm>
#include <cmath>

namespace mp {

using namespace detail;

MP_REGISTER_COMPONENT(CharacterController);

namespace {
constexpr int kMaxSlides = 8;
constexpr size_t kMaxPlanes = 5;
constexpr int kDepenetrationPasses = 4;
// A slide along a wall leans off it by this fraction of its length, so rounding never turns it back in.
constexpr float kSlideBias = 1e-4f;
} // namespace

CharacterController::~CharacterController() = default;

void CharacterController::SetRadius(float radius) {
    m_radius = radius;
    ShapeChanged();
}

void CharacterController::SetHeight(float height) {
    m_height = height;
    ShapeChanged();
}

void CharacterController::SetCenter(const Vec3& center) {
    m_center = center;
    ShapeChanged();
}

void CharacterController::SetSkinWidth(float skinWidth) { m_skinWidth = skinWidth; }

ColliderShape CharacterController::Shape() const {
    ColliderShape s;
    s.kind = ColliderShape::Kind::Capsule;
    s.center = m_center;
    s.radius = m_radius;
    s.height = m_height;
    s.axis = 1;
    s.upright = true;
    return s;
}

// ---- one move ----------------------------------------------------------------------------------------

namespace detail {

// The state of one Move. Handlers run inside it may free the controller, so after each touch it checks
// its handle and reads nothing through a stale pointer.
class ControllerMove {
public:
    ControllerMove(CharacterController& c, PhysicsWorld::Impl& impl) : m_self(&c), m_impl(impl) {}

    CollisionFlags Run(const Vec3& motion) {
        CharacterController& c = *m_self;
        Transform& t = c.GetTransform();
        m_impl.Sync();
        m_start = t.Position();
        m_dims = m_impl.Dims(c);
        m_center = m_startCenter = m_dims.center;
        m_written = m_start;
        m_poseVersion = t.WorldVersion();
        m_groundedBefore = c.m_isGrounded;
        m_cosSlope = std::cos(std::clamp(c.m_slopeLimit, 0.0f, 90.0f) * kDegToRad);
        m_impl.PrepareQuery(*c.m_record, m_dims);

        const float length = glm::length(motion);
        const Vec3 direction = length > kMinMove ? motion / length : Vec3(0);
        const bool finished = Depenetrate(direction) && Slide(motion);
        CharacterController* self = m_self.Get();
        if (!self) return m_flags;
        if (finished) WritePose();
        self->m_flags = m_flags;
        self->m_isGrounded = Any(m_flags & CollisionFlags::Below);
        const float dt = self->GetWorld().Time().deltaTime;
        self->m_velocity = dt > 0 ? (self->GetTransform().Position() - m_start) / dt : Vec3(0);
        return m_flags;
    }

private:
    struct Contact {
        Ref<Collider> collider;
        uint64_t id = 0;
        Vec3 point{0};
        Vec3 normal{0};
    };

    static Contact ContactOf(const ColliderProxy& p, const Vec3& point, const Vec3& normal) {
        return {Ref<Collider>(p.collider), p.id, point, normal};
    }

    bool StillThere(const Contact& c) const { return PhysicsWorld::Impl::Holds(c.collider.Get(), c.id); }

    ControllerRecord& Record() { return *m_self->m_record; }

    // The object follows the capsule's displacement, so a move without vertical motion keeps its height
    // bit for bit.
    void WritePose() {
        const Vec3 target = m_start + (m_center - m_startCenter);
        if (target == m_written) return;
        Transform& t = m_self->GetTransform();
        t.SetPosition(target);
        m_written = target;
        m_poseVersion = t.WorldVersion();
    }

    void Classify(const Vec3& point) {
        if (point.y < m_center.y - m_dims.segmentHalf - 1e-4f)
            m_flags = m_flags | CollisionFlags::Below;
        else if (point.y > m_center.y + m_dims.segmentHalf + 1e-4f)
            m_flags = m_flags | CollisionFlags::Above;
        else
            m_flags = m_flags | CollisionFlags::Sides;
    }

    // Reports a touch to every component of the controller's object, once per collider and move.
    // Returns false when the move must stop: the controller is gone, off, or a handler moved it.
    bool Touch(const Contact& contact, const Vec3& direction, float travel) {
        if (!StillThere(contact)) return true;
        if (std::find(m_reported.begin(), m_reported.end(), contact.id) != m_reported.end()) return true;
        m_reported.push_back(contact.id);
        WritePose();
        Collider* collider = contact.collider.Get();
        ControllerColliderHit hit;
        hit.controller = m_self.Get();
        hit.collider = collider;
        hit.gameObject = &collider->Owner();
        hit.point = contact.point;
        hit.normal = contact.normal;
        hit.moveDirection = direction;
        hit.moveLength = travel;

        std::vector<Ref<Component>> components;
        for (const auto& c : m_self->Owner().Components()) components.emplace_back(c.get());
        for (const auto& ref : components) {
            if (!m_self || !contact.collider) break;
            if (Component* c = ref.Get()) c->OnControllerColliderHit(hit);
        }

        CharacterController* self = m_self.Get();
        if (!self || !self->m_record || !self->IsActiveAndEnabled()) return false;
        if (self->GetTransform().WorldVersion() != m_poseVersion) return false;
        m_impl.Sync();
        // A handler may have resized the capsule (a body growing after a hit).
        const CapsuleDims now = m_impl.Dims(*self);
        m_dims.radius = now.radius;
        m_dims.segmentHalf = now.segmentHalf;
        m_dims.skin = now.skin;
        m_dims.offset = now.offset;
        m_impl.PrepareQuery(Record(), m_dims);
        return true;
    }

    // Pushes the capsule out of whatever overlaps its skin (something moved into it, or it grew).
    bool Depenetrate(const Vec3& direction) {
        for (int pass = 0; pass < kDepenetrationPasses; ++pass) {
            m_penetrations.clear();
            CapsuleDims at = m_dims;
            at.center = m_center;
            m_impl.Penetrations(Record(), at, m_penetrations);
            if (m_penetrations.empty()) break;
            auto deepest = std::max_element(m_penetrations.begin(), m_penetrations.end(),
                                            [](const auto& a, const auto& b) { return a.depth < b.depth; });
            const Contact contact = ContactOf(*deepest->proxy, deepest->point, deepest->normal);
            m_center += deepest->normal * (deepest->depth + m_dims.offset);
            if (!Touch(contact, direction, 0)) return false;
        }
        return true;
    }

    // How far a sweep of `length` along `direction` may go: up to where it met something, less the contact
    // offset measured along the surface's normal.
    float Advance(const SweepResult& s, float length, const Vec3& direction) const {
        if (!s.hit) return length;
        const float approach = std::max(-glm::dot(direction, s.normal), 1e-6f);
        const float travel = s.fraction * length - m_dims.offset / approach;
        return travel > kMinMove ? travel : 0.0f;
    }

    bool Walkable(const Vec3& n) const { return n.y > 1e-4f && n.y >= m_cosSlope - 1e-6f; }

    // The motion left after touching a surface of normal n.
    Vec3 Project(const Vec3& v, const Vec3& n) const {
        if (Walkable(n)) {
            // Ground: keep the horizontal motion and follow the surface, so gravity neither slides the
            // controller down a walkable slope nor lifts it on flat ground.
            return {v.x, -(n.x * v.x + n.z * v.z) / n.y, v.z};
        }
        Vec3 out;
        const Vec3 across{n.x, 0, n.z};
        const float acrossLength = glm::length(across);
        if (n.y > 1e-4f && acrossLength > 1e-6f) {
            // Too steep to walk: a wall for the horizontal motion, a slide for the fall.
            const Vec3 wall = across / acrossLength;
            Vec3 horizontal{v.x, 0, v.z};
            const float into = glm::dot(horizontal, wall);
            if (into < 0) horizontal -= wall * into;
            Vec3 fall{0, std::min(v.y, 0.0f), 0};
            fall -= n * glm::dot(fall, n);
            out = horizontal + fall + Vec3(0, std::max(v.y, 0.0f), 0);
        } else {
            out = v - n * glm::dot(v, n);
        }
        return out + n * (kSlideBias * glm::length(out));
    }

    // A motion that goes into none of the surfaces touched here: along one, along the crease of two,
    // or nothing in a corner of three.
    Vec3 Resolve(const Vec3& v) const {
        auto clear = [&](const Vec3& candidate, size_t skipA, size_t skipB) {
            const float tolerance = -1e-6f * glm::length(candidate);
            for (size_t k = 0; k < m_planes.size(); ++k)
                if (k != skipA && k != skipB && glm::dot(candidate, m_planes[k]) < tolerance) return false;
            return true;
        };
        for (size_t i = m_planes.size(); i-- > 0;) {
            const Vec3 candidate = Project(v, m_planes[i]);
            if (clear(candidate, i, i)) return candidate;
        }
        for (size_t i = 0; i < m_planes.size(); ++i)
            for (size_t j = i + 1; j < m_planes.size(); ++j) {
                Vec3 crease = glm::cross(m_planes[i], m_planes[j]);
                const float length = glm::length(crease);
                if (length < 1e-4f) continue;
                crease /= length;
                const Vec3 candidate = crease * glm::dot(v, crease);
                if (clear(candidate, i, j)) return candidate;
            }
        return Vec3(0);
    }

    enum class Step { No, Done, Stop };

    // Up, across, down: a ledge no higher than the step offset is climbed when the controller stands on
    // ground and comes down on the walkable top of something, above where it was.
    Step TryStep(const SweepResult& s, Vec3& remaining) {
        const float stepOffset = m_self->m_stepOffset;
        if (stepOffset <= 0 || Walkable(s.normal) || s.normal.y < -1e-3f) return Step::No;
        const Vec3 horizontal{remaining.x, 0, remaining.z};
        const float horizontalLength = glm::length(horizontal);
        if (horizontalLength < kMinMove) return Step::No;
        if (!m_groundedBefore && !Any(m_flags & CollisionFlags::Below)) return Step::No;
        const float feet = m_center.y - (m_dims.segmentHalf + m_dims.radius + m_dims.skin);
        const float rise = s.point.y - feet;
        if (rise <= 1e-4f || rise > stepOffset) return Step::No;

        const Vec3 up{0, 1, 0};
        const float lifted = Advance(m_impl.Sweep(Record(), m_center, up * stepOffset), stepOffset, up);
        if (lifted < rise) return Step::No;
        const Vec3 raised = m_center + up * lifted;
        const Vec3 ahead = horizontal / horizontalLength;
        const SweepResult across = m_impl.Sweep(Record(), raised, horizontal);
        const float forward = Advance(across, horizontalLength, ahead);
        if (forward < kMinMove) return Step::No;
        const Vec3 over = raised + ahead * forward;
        const SweepResult down = m_impl.Sweep(Record(), over, -up * lifted);
        // On a ledge's edge the contact normal leans; the face under it says whether it can be stood on.
        if (!down.hit || !Walkable(m_impl.SupportNormal(*down.proxy, down.point, down.normal))) return Step::No;
        const float dropped = Advance(down, lifted, -up);
        const Vec3 landed = over - up * dropped;
        if (landed.y <= m_center.y + 1e-5f) return Step::No;

        const Contact wall = across.hit ? ContactOf(*across.proxy, across.point, across.normal) : Contact{};
        const Contact ground = ContactOf(*down.proxy, down.point, down.normal);
        m_center = landed;
        remaining -= ahead * forward;
        remaining.y = std::max(remaining.y, 0.0f);  // the landing has taken up the fall
        m_flags = m_flags | CollisionFlags::Below;
        if (across.hit && !Touch(wall, ahead, forward)) return Step::Stop;
        if (!Touch(ground, -up, dropped)) return Step::Stop;
        return Step::Done;
    }

    bool Slide(const Vec3& motion) {
        Vec3 remaining = motion;
        // What is left to do from the current spot: every surface touched there clips this same motion,
        // so the order in which they were met does not matter.
        Vec3 intended = motion;
        m_planes.clear();
        for (int i = 0; i < kMaxSlides; ++i) {
            const float length = glm::length(remaining);
            if (length < kMinMove) break;
            const Vec3 direction = remaining / length;
            const SweepResult s = m_impl.Sweep(Record(), m_center, remaining);
            if (!s.hit) {
                m_center += remaining;
                break;
            }
            const float travel = Advance(s, length, direction);
            m_center += direction * travel;
            remaining -= direction * travel;
            if (travel > kMinMove) {
                m_planes.clear();  // moved on: earlier surfaces no longer hold it
                intended = remaining;
            }
            Classify(s.point);
            const Contact contact = ContactOf(*s.proxy, s.point, s.normal);
            if (!Touch(contact, direction, travel)) return false;
            if (!StillThere(contact)) continue;  // its handler removed it: nothing blocks here any more
            const Step step = TryStep(s, remaining);
            if (step == Step::Stop) return false;
            if (step == Step::Done) {
                m_planes.clear();
                intended = remaining;
                continue;
            }
            if (m_planes.size() == kMaxPlanes) break;
            m_planes.push_back(s.normal);
            remaining = Resolve(intended);
        }
        return true;
    }

    Ref<CharacterController> m_self;
    PhysicsWorld::Impl& m_impl;
    CapsuleDims m_dims;
    Vec3 m_start{0};        // object position before the move
    Vec3 m_startCenter{0};  // capsule centre before the move
    Vec3 m_center{0};       // capsule centre now
    Vec3 m_written{0};      // object position last written
    uint64_t m_poseVersion = 0;
    bool m_groundedBefore = false;
    float m_cosSlope = 0.7071f;
    CollisionFlags m_flags = CollisionFlags::None;
    std::vector<uint64_t> m_reported;
    std::vector<Vec3> m_planes;
    std::vector<Penetration> m_penetrations;
};

} // namespace detail

CollisionFlags CharacterController::Move(const Vec3& motion) {
    if (IsDestroyed() || Owner().IsDestroyed() || !IsActiveAndEnabled() || !m_record) return CollisionFlags::None;
    PhysicsWorld* physics = GetWorld().FindSystem<PhysicsWorld>();
    if (!physics) return CollisionFlags::None;
    ControllerMove move(*this, physics->Internal());
    return move.Run(motion);
}

} // namespace mp
