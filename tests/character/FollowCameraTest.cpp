// The follow camera: the glide toward wanted values, the jump on long frames, targets and framing.
#include "RunnerFixture.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
// googletest builds a fresh fixture object for each test, so wanted values changed in one test
// don't carry over to the next. RunnerFixture also works on its own, as a local in the glide test.
class FollowCameraTest : public ::testing::Test, public test::RunnerFixture {};
} // namespace

TEST_F(FollowCameraTest, StartsAtTheWantedFramingWithoutAGlide) {
    EXPECT_FLOAT_EQ(camera->CurrentDistance(), 9);
    EXPECT_FLOAT_EQ(camera->CurrentHeight(), 0.8f);
    EXPECT_FLOAT_EQ(camera->CurrentFocusAngle(), 32);
    EXPECT_EQ(camera->_target.Get(), follow) << "the runner hands over its follow point before the first frame";
}

TEST(FollowCameraGlideTest, GlidesAtFivePerSecondAndJumpsOnLongFrames) {
    struct Case {
        float dt;
        float expected;
    };
    // Each frame covers 5 * dt of the gap from 9 to 12, and no more than the whole gap: 1/60 s
    // gives 9 + 3 * 5/60 = 9.25, 0.1 s gives 10.5, 0.2 s just arrives and 0.5 s must not
    // overshoot.
    const Case cases[] = {{1.0f / 60, 9.25f}, {0.1f, 10.5f}, {0.2f, 12.0f}, {0.5f, 12.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        // A new fixture for each case, so that every glide starts from 9 again.
        test::RunnerFixture f;
        f.camera->wantedDistance = 12;
        f.tw.Frame(c.dt);
        EXPECT_NEAR(f.camera->CurrentDistance(), c.expected, 1e-4f);
    }
}

TEST_F(FollowCameraTest, SitsBehindAndAboveTheLookAtPointAndLooksAtIt) {
    camera->wantedRotationAngleY = 0;
    tw.Frame();
    const Vec3 p = follow->GetTransform().Position() + Vec3(0, 0.8f, 0);
    const Vec3 cam = camera->GetTransform().Position();
    EXPECT_NEAR(glm::length(cam - p), 9.0f, 1e-3f);
    EXPECT_NEAR(cam.y - p.y, 9.0f * std::sin(32 * kDegToRad), 1e-3f);
    EXPECT_LT(cam.z, p.z);
    const Vec3 fwd = camera->GetTransform().Forward();
    EXPECT_NEAR(glm::dot(fwd, glm::normalize(p - cam)), 1.0f, 1e-4f);
}

TEST_F(FollowCameraTest, TurnIsAppliedAtOnceWhileDistanceGlides) {
    camera->wantedRotationAngleY = -72;
    camera->wantedDistance = 12;
    tw.Frame();
    const Vec3 p = follow->GetTransform().Position() + Vec3(0, camera->CurrentHeight(), 0);
    const Vec3 off = camera->GetTransform().Position() - p;
    // The view turned by -72 degrees about the vertical: the camera moved round to the runner's right.
    EXPECT_NEAR(std::atan2(-off.x, -off.z) * kRadToDeg, -72.0f, 0.5f);
    EXPECT_NEAR(camera->CurrentDistance(), 9.25f, 1e-4f);
}

TEST_F(FollowCameraTest, SetTargetWithNoObjectKeepsTheOldOne) {
    camera->SetTarget(nullptr);
    EXPECT_EQ(camera->_target.Get(), follow);
    SceneObject* other = tw.world.CreateObject("Other");
    other->GetTransform().SetPosition({0, 0, 50});
    camera->SetTarget(other);
    EXPECT_EQ(camera->_target.Get(), other);
    // No frame has run since SetTarget, so the call itself must move the camera. At a distance of
    // 9 from a target at z 50 it can't be below z 41.
    EXPECT_GT(camera->GetTransform().Position().z, 30.0f) << "placed at once";
}

TEST_F(FollowCameraTest, UpdatePositoinFastMakesTheNextPlacementFinal) {
    camera->wantedDistance = 12;
    camera->wantedHeight = 2;
    camera->wantedFocusAngle = 22;
    camera->UpdatePositoinFast();
    // Read before a frame has run: the call itself sets the current value. An ordinary frame would
    // only bring the distance to 9.25.
    EXPECT_FLOAT_EQ(camera->CurrentDistance(), 12);
    tw.Frame();
    EXPECT_FLOAT_EQ(camera->CurrentDistance(), 12);
    EXPECT_FLOAT_EQ(camera->CurrentHeight(), 2);
    EXPECT_FLOAT_EQ(camera->CurrentFocusAngle(), 22);
}
