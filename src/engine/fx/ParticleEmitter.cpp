// Particle emission and motion; the engine random source keeps effects deterministic for a seed.
#include "engine/fx/ParticleEmitter.h"

#include "engine/assets/Fields.h"
#include "engine/scene/World.h"

#include <algorithm>
#include <cmath>

namespace mp {

MP_REGISTER_COMPONENT(ParticleEmitter);

void ParticleEmitter::OnStart() {
    if (playOnStart && !m_everPlayed) Play();
}

void ParticleEmitter::OnEnable() {
    // Re-enabled effects (fireworks shown again) start over.
    if (m_everPlayed && playOnStart) Play();
}

void ParticleEmitter::Play() {
    m_playing = true;
    m_everPlayed = true;
    m_elapsed = 0;
    m_emitDebt = 0;
    Emit(burstCount);
}

void ParticleEmitter::Stop() { m_playing = false; }

void ParticleEmitter::Emit(int count) {
    Random& rng = GetWorld().Rng();
    const Transform& t = GetTransform();
    const Vec3 origin = t.Position();
    if (m_particles.empty()) m_followedFrom = origin;
    // Followed particles are thrown out from where the last step left the others: this frame's step moves all alike.
    const Vec3 base = followEmitter ? m_followedFrom : origin;
    const Vec3 up = t.Up(), right = t.Right(), forward = t.Forward();
    const float cone = std::clamp(spread, 0.0f, 180.0f) * kDegToRad;
    for (int i = 0; i < count; ++i) {
        // A direction inside the cone about the local up axis, evenly spread over the cap.
        const float cosMax = std::cos(cone);
        const float cosTheta = 1 - rng.Value() * (1 - cosMax);
        const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
        const float phi = rng.Range(0.0f, 6.2831853f);
        const Vec3 dir = up * cosTheta + right * (sinTheta * std::cos(phi)) + forward * (sinTheta * std::sin(phi));
        Particle p;
        p.position = base + (shapeRadius > 0 ? dir * (shapeRadius * rng.Value()) : Vec3(0));
        p.velocity = dir * rng.Range(speedMin, speedMax);
        p.lifetime = std::max(0.01f, rng.Range(lifetimeMin, lifetimeMax));
        p.sizeScale = rng.Range(0.7f, 1.3f);
        m_particles.push_back(p);
    }
}

void ParticleEmitter::Update() {
    const Clock& clock = GetWorld().Time();
    const float dt = useRealTime ? clock.unscaledDeltaTime : clock.deltaTime;
    if (m_playing) {
        m_elapsed += dt;
        if (rate > 0) {
            m_emitDebt += rate * dt;
            const int n = static_cast<int>(m_emitDebt);
            m_emitDebt -= static_cast<float>(n);
            Emit(n);
        }
        if (m_elapsed >= duration) {
            if (loop) {
                m_elapsed = 0;
                Emit(burstCount);
            } else {
                m_playing = false;
            }
        }
    }
    const float keep = std::max(0.0f, 1 - drag * dt);
    for (auto& p : m_particles) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.velocity *= keep;
        p.position += p.velocity * dt;
    }
    m_particles.erase(std::remove_if(m_particles.begin(), m_particles.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
                      m_particles.end());
    if (destroyWhenDone && m_everPlayed && !IsAlive()) GetWorld().Destroy(&Owner());
}

void ParticleEmitter::PostUpdate() {
    // After the frame's animation has posed the object: its live particles take the same step it did.
    if (!followEmitter) return;
    const Vec3 now = GetTransform().Position();
    const Vec3 step = now - m_followedFrom;
    m_followedFrom = now;
    for (auto& p : m_particles) p.position += step;
}

Color ParticleEmitter::ColorOf(const Particle& p) const {
    const float t = Clamp01(p.age / p.lifetime);
    return {LerpUnclamped(startColor.r, endColor.r, t), LerpUnclamped(startColor.g, endColor.g, t),
            LerpUnclamped(startColor.b, endColor.b, t), LerpUnclamped(startColor.a, endColor.a, t)};
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    const float t = Clamp01(p.age / p.lifetime);
    return LerpUnclamped(startSize, endSize, t) * p.sizeScale;
}

} // namespace mp
