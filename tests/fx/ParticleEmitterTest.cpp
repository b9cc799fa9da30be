// Particle effects: the burst, motion under gravity, colour and size over life, and self-removal.
#include "TestWorld.h"

#include "engine/fx/ParticleEmitter.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
// Checks an emitter through the list of its live particles and through its colour and size
// functions. The helper makes the motion predictable: one lifetime of 0.5 s, one speed and no
// spread, so particles go straight up. A test that needs variety widens these fields before the
// first frame, when the burst comes.
ParticleEmitter* MakeEffect(test::TestWorld& tw, int burst, bool loop = false) {
    SceneObject* o = tw.world.CreateObject("Effect");
    auto* e = o->AddComponent<ParticleEmitter>();
    e->burstCount = burst;
    e->loop = loop;
    e->duration = 0.1f;
    e->lifetimeMin = e->lifetimeMax = 0.5f;
    e->speedMin = e->speedMax = 4;
    e->spread = 0;
    e->gravity = 10;
    return e;
}
} // namespace

TEST(ParticleEmitterTest, BurstsOnStartAndFallsUnderGravity) {
    test::TestWorld tw;
    ParticleEmitter* e = MakeEffect(tw, 12);
    tw.Frame();
    ASSERT_EQ(e->Particles().size(), 12u);
    tw.Frames(23);  // 24 frames: 0.4 s of flight
    // Straight up at 4 u/s against 10 u/s^2: the rise peaks at 0.4 s, 0.8 units up.
    for (const auto& p : e->Particles()) {
        EXPECT_NEAR(p.position.y, 0.8f, 0.1f);
        EXPECT_NEAR(p.position.x, 0.0f, 1e-4f);
    }
}

TEST(ParticleEmitterTest, ColourAndSizeRunFromStartToEnd) {
    test::TestWorld tw;
    ParticleEmitter* e = MakeEffect(tw, 1);
    e->startColor = Color(1, 0, 0, 1);
    e->endColor = Color(0, 0, 1, 0);
    e->startSize = 1;
    e->endSize = 0;
    Particle p;
    // No frame runs here: a hand-made particle at half its lifetime must come out halfway between
    // both ends, so red drops from 1 to 0.5 and alpha does too.
    p.lifetime = 2;
    p.age = 1;
    const Color half = e->ColorOf(p);
    EXPECT_FLOAT_EQ(half.r, 0.5f);
    EXPECT_FLOAT_EQ(half.b, 0.5f);
    EXPECT_FLOAT_EQ(half.a, 0.5f);
    EXPECT_FLOAT_EQ(e->SizeOf(p), 0.5f);
}

TEST(ParticleEmitterTest, OneOffEffectRemovesItselfLoopingOneDoesNot) {
    test::TestWorld tw;
    Ref<SceneObject> once(&MakeEffect(tw, 5)->Owner());
    Ref<SceneObject> looping(&MakeEffect(tw, 5, true)->Owner());
    // One second outlasts the 0.1 s of emission plus the 0.5 s a particle lives, so the one-off
    // effect has nothing left to show.
    tw.Seconds(1.0);
    EXPECT_FALSE(once) << "played and gone";
    ASSERT_TRUE(looping);
    // The first burst died at about 0.5 s, so particles found now come from a later round.
    EXPECT_FALSE(looping->GetComponent<ParticleEmitter>()->Particles().empty());
}

TEST(ParticleEmitterTest, SameSeedSameParticles) {
    auto run = [] {
        test::TestWorld tw;
        tw.world.Rng().Seed(42);
        ParticleEmitter* e = MakeEffect(tw, 8);
        // With the helper's zero spread each x would be 0 and the runs would match whatever the
        // seed. The angle and the speed range of 1 to 4 make the random numbers count.
        e->spread = 60;
        e->speedMin = 1;
        tw.Frames(3);
        std::vector<float> xs;
        for (const auto& p : e->Particles()) xs.push_back(p.position.x);
        return xs;
    };
    EXPECT_EQ(run(), run());
}
