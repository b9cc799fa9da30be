// One-off and looping particle effects, simulated on the CPU in world space; the renderer draws them as
// camera-facing quads. An effect object can remove itself once it has played.
#pragma once
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"

#include <memory>

#include <vector>

namespace mp {

struct Particle {
    Vec3 position{0};
    Vec3 velocity{0};
    float age = 0;
    float lifetime = 1;
    float sizeScale = 1;  // random factor on the size curve
};

class ParticleEmitter : public Component {
    MP_COMPONENT(ParticleEmitter)
public:
    int burstCount = 20;          // particles emitted at once when playing starts
    float rate = 0;               // particles per second while playing
    float duration = 1;           // seconds of emission
    bool loop = false;            // emission restarts (with its burst) every `duration`
    bool playOnStart = true;
    float lifetimeMin = 0.6f, lifetimeMax = 1.0f;
    float speedMin = 2, speedMax = 4;
    float spread = 45;            // half angle of the emission cone about the local up axis, degrees
    float gravity = 6;            // downward acceleration, units per second squared
    float drag = 0;               // fraction of velocity lost per second
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 0};
    float startSize = 0.3f, endSize = 0.05f;
    float shapeRadius = 0;        // emission from a sphere of this radius around the object
    bool destroyWhenDone = true;  // the object removes itself after the last particle dies
    bool useRealTime = false;
    std::shared_ptr<Texture> texture;  // the particle's picture (white, tinted by its colour); none: a soft disc
    // Live particles ride along with the object as it moves (a charge held in a fist that swings up);
    // otherwise they stay where they were thrown out.
    bool followEmitter = false;

    template <class V>
    void Fields(V& v) {
        v("burstCount", burstCount);
        v("rate", rate);
        v("duration", duration);
        v("loop", loop);
        v("playOnStart", playOnStart);
        v("lifetimeMin", lifetimeMin);
        v("lifetimeMax", lifetimeMax);
        v("speedMin", speedMin);
        v("speedMax", speedMax);
        v("spread", spread);
        v("gravity", gravity);
        v("drag", drag);
        v("startColor", startColor);
        v("endColor", endColor);
        v("startSize", startSize);
        v("endSize", endSize);
        v("shapeRadius", shapeRadius);
        v("destroyWhenDone", destroyWhenDone);
        v("useRealTime", useRealTime);
        v("texture", texture);
        v("followEmitter", followEmitter);
    }

    void Play();
    void Stop();  // no more emission; live particles finish
    bool IsPlaying() const { return m_playing; }
    bool IsAlive() const { return m_playing || !m_particles.empty(); }
    const std::vector<Particle>& Particles() const { return m_particles; }
    // Colour and size of a particle now, for the renderer.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    void OnStart() override;
    void OnEnable() override;
    void Update() override;
    void PostUpdate() override;

private:
    void Emit(int count);

    std::vector<Particle> m_particles;
    bool m_playing = false;
    bool m_everPlayed = false;
    float m_elapsed = 0;
    float m_emitDebt = 0;
    Vec3 m_followedFrom{0};  // where the object stood when the live particles were last moved along
};

} // namespace mp
