// Punch and shake: they swing or jitter around the start and come back to it exactly; shakes draw from
// the world's random source.
#include "TweenFixture.h"

#include <algorithm>
#include <vector>

namespace mp::test {
namespace {

// Each test starts a tween on a fresh Transform, steps the world and reads the transform back
// after a frame or a run of frames. Loops that run while the handle is active collect extremes,
// and the end is then compared with the start value. The repeatability test builds a separate
// world for each trace, so that runs differ only in their seed.
TEST_F(TweenTest, PunchPositionSwingsBothWaysAndReturnsExactlyToTheStart) {
    const Vec3 start(1.25f, 2.5f, -3.75f);
    Transform& t = MakeTransform("bag", start);
    int completes = 0;
    TweenHandle h = DOPunchPosition(t, Vec3(0, 1, 0), 0.5f, 10, 1).OnComplete([&] { ++completes; });
    float highest = start.y, lowest = start.y;
    int turns = 0;
    float lastY = start.y, lastDir = 0;
    while (h.IsActive()) {
        Step();
        const float y = t.LocalPosition().y;
        highest = std::max(highest, y);
        lowest = std::min(lowest, y);
        const float dir = y - lastY;
        // The product is negative only when the direction reverses. lastDir starts at 0, so the
        // first movement is not counted as a turn.
        if (dir * lastDir < 0) ++turns;
        // A frame without movement keeps the last direction, so moves of +0.1, 0, -0.1 still count
        // as one turn.
        if (dir != 0) lastDir = dir;
        lastY = y;
        EXPECT_EQ(t.LocalPosition().x, start.x) << "a punch along y leaves x alone";
    }
    // Frames sample the curve at intervals and can miss its peak, hence the wide tolerance.
    EXPECT_NEAR(highest, start.y + 1, 0.05f) << "the first swing reaches the punch";
    EXPECT_LT(lowest, start.y - 0.2f) << "elasticity 1 swings back past the start";
    EXPECT_GE(turns, 3) << "vibrato 10 x 0.5 s gives 5 swings";
    EXPECT_EQ(t.LocalPosition(), start) << "exactly where it started";
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, PunchWithNoElasticityNeverGoesBehindTheStart) {
    Transform& t = MakeTransform("bag", Vec3(0, 1, 0));
    TweenHandle h = DOPunchPosition(t, Vec3(0, 2, 0), 1.0f, 8, 0);
    while (h.IsActive()) {
        Step();
        EXPECT_GE(t.LocalPosition().y, 1.0f - 1e-6f);
    }
    EXPECT_EQ(t.LocalPosition(), Vec3(0, 1, 0));
}

TEST_F(TweenTest, PunchScaleAsTheSandbagWobbleEndsAtTheScaleItHad) {
    Transform& t = MakeTransform("sandbag");
    t.SetLocalScale(Vec3(1, 1, 1));
    bool ended = false;
    DOPunchScale(t, Vec3(1) * 0.1f, 0.3f, 10, 1).OnComplete([&] { ended = true; });
    Step(5);
    EXPECT_NE(t.LocalScale(), Vec3(1)) << "it wobbles";
    EXPECT_TRUE(tweens.IsTweening(t.Owner()));
    // 0.3 s is 18 frames: the first 5 stop mid-wobble and these 20 run past the end.
    Step(20);
    EXPECT_TRUE(ended);
    EXPECT_EQ(t.LocalScale(), Vec3(1));
}

TEST_F(TweenTest, PunchRotationReturnsToTheStartRotation) {
    Transform& t = MakeTransform();
    const Quat start = EulerToQuat({0, 30, 0});
    t.SetLocalRotation(start);
    // Read back from the transform, so the later checks compare with the value it holds.
    const Quat stored = t.LocalRotation();
    TweenHandle h = DOPunchRotation(t, Vec3(0, 0, 20), 0.4f, 10, 1);
    Step(3);
    // DeltaAngle takes care of wrapping: a tilt of -5 may be read back as 355.
    EXPECT_GT(std::abs(DeltaAngle(0, t.LocalEulerAngles().z)), 1.0f);
    Step(30);
    EXPECT_FALSE(h.IsActive());
    // No abs here, so the quaternion must also come back with its original sign. Near 1 the dot
    // product hardly reacts to small errors (1e-6 still allows about 0.16 degrees), so the two
    // components that a pure yaw uses are checked as well.
    EXPECT_NEAR(glm::dot(t.LocalRotation(), stored), 1.0f, 1e-6f);
    EXPECT_NEAR(t.LocalRotation().w, stored.w, 1e-6f);
    EXPECT_NEAR(t.LocalRotation().y, stored.y, 1e-6f);
}

TEST_F(TweenTest, ShakeStaysWithinItsStrengthAndEndsExactlyAtTheStart) {
    // The death shake of the camera's follow point: 0.36 s, strength 0.18, vibrato 25, randomness 90.
    const Vec3 start(0.5f, 1.5f, -2.0f);
    Transform& t = MakeTransform("follow", start);
    TweenHandle h = DOShakePosition(t, 0.36f, 0.18f, 25, 90, false);
    float farthest = 0;
    int moved = 0;
    while (h.IsActive()) {
        Step();
        const float d = glm::length(t.LocalPosition() - start);
        farthest = std::max(farthest, d);
        if (d > 1e-4f) ++moved;
    }
    EXPECT_GT(farthest, 0.05f);
    EXPECT_LE(farthest, 0.18f + 1e-4f);
    // 0.36 s is about 22 frames, so most of them must be visibly off the start.
    EXPECT_GE(moved, 15);
    EXPECT_EQ(t.LocalPosition(), start);
}

std::vector<Vec3> ShakeTrace(uint32_t seed) {
    World world;
    Tweens(world).Init(true, true);
    // Seeding comes before the shake is created, so that all its draws follow from the seed.
    world.Rng().Seed(seed);
    Transform& t = world.CreateObject("follow")->GetTransform();
    DOShakePosition(t, 0.5f, 1.0f, 10, 90);
    std::vector<Vec3> trace;
    // 30 frames cover the 0.5 s; the extra one makes sure the last sample is taken after the end.
    for (int i = 0; i < 31; ++i) {
        world.Step(kDt);
        trace.push_back(t.LocalPosition());
    }
    return trace;
}

TEST(TweenShake, IsRepeatableForTheSameSeedAndDiffersForAnother) {
    const auto a = ShakeTrace(7), b = ShakeTrace(7), c = ShakeTrace(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a.back(), Vec3(0));
}

TEST_F(TweenTest, VectorShakeKeepsToItsAxesAndRotationShakeEndsAtTheStart) {
    Transform& t = MakeTransform();
    TweenHandle h = DOShakePosition(t, 0.5f, Vec3(0.5f, 0, 0), 10, 90);
    while (h.IsActive()) {
        Step();
        EXPECT_EQ(t.LocalPosition().y, 0.0f);
        EXPECT_LE(std::abs(t.LocalPosition().x), 0.5f + 1e-5f);
    }
    EXPECT_EQ(t.LocalPosition(), Vec3(0));

    const Quat start = EulerToQuat({10, 20, 0});
    t.SetLocalRotation(start);
    TweenHandle r = DOShakeRotation(t, 0.3f, 15.0f);
    Step(3);
    EXPECT_LT(glm::dot(t.LocalRotation(), start), 0.99999f) << "it shakes";
    Step(20);
    EXPECT_FALSE(r.IsActive());
    // q and -q are the same rotation, so either sign passes.
    EXPECT_NEAR(std::abs(glm::dot(t.LocalRotation(), start)), 1.0f, 1e-6f);
}

} // namespace
} // namespace mp::test
