// Running and steering: forward speed by state, drag steering independent of frame time, lean, wall ray.
#include "RunnerFixture.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
// Runs the runner on a bare floor with one wall and checks where it ends up after a given number
// of frames, or what direction and speed it asked for in one. Steering goes in through a simulated
// pointer, whose position is compared from frame to frame, so a move counts only once a frame has
// seen the touch begin. Tests that need another wall, or none, destroy the fixture's own before
// starting the run.
class RunningTest : public ::testing::Test, public test::RunnerFixture {};
} // namespace

TEST_F(RunningTest, IdleUntilStartedThenRunsFiveUnitsASecondOnTheFloor) {
    const Vec3 before = Position();
    tw.Frames(30);
    EXPECT_NEAR(Position().z, before.z, 1e-4f) << "no run before StartRun";
    runner->StartRun();
    tw.Frames(60);
    // Five units in 60 frames at 5 units a second, so a default test frame lasts 1/60 s.
    EXPECT_NEAR(Position().z - before.z, 5.0f, 0.05f);
    EXPECT_NEAR(Position().x, before.x, 1e-3f);
    EXPECT_NEAR(Position().y, 0.0f, 0.05f) << "stands on the floor under the constant fall";
    EXPECT_FLOAT_EQ(runner->m_currentDirection.y, -10.0f);
}

TEST_F(RunningTest, ForwardSpeedFollowsAngerSlowFloorsAndRunSpeed) {
    struct Case {
        bool angry;
        int slowFloors;
        float runSpeed;
        float expected;
    };
    // Anger multiplies the run speed by 1.5 and overrides slow floors: 5 gives 7.5, and 4 gives 6
    // even on one. Otherwise a slow floor sets the speed to 3, whether the run speed is 5 or 8 and
    // whether one floor or two are counted.
    const Case cases[] = {{false, 0, 5, 5}, {false, 1, 5, 3}, {false, 2, 8, 3}, {true, 0, 5, 7.5f}, {true, 1, 4, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "angry=" << c.angry << " slow=" << c.slowFloors << " run=" << c.runSpeed);
        runner->m_bAngry = c.angry;
        runner->m_nSlowFloor = c.slowFloors;
        runner->m_runSpeed = c.runSpeed;
        runner->m_bStart = true;
        tw.Frame();
        const Vec3 v = runner->m_currentDirection;
        // Only x and z are measured, as y carries the constant fall.
        EXPECT_NEAR(glm::length(Vec2(v.x, v.z)), c.expected, 1e-4f);
    }
}

// Not built on the fixture class, because each frame time needs a fresh runner and two fixtures
// must not exist at once.
TEST(RunningDragTest, DragMovesSidewaysByTheSameAmountAtAnyFrameTime) {
    for (float dt : {1.0f / 30, 1.0f / 60, 1.0f / 120}) {
        SCOPED_TRACE(dt);
        test::RunnerFixture f;
        f.runner->StartRun();
        f.tw.PointerDown({0.5f, 0.5f});
        // This frame takes in the start of the touch, which has no delta, so the starting x is
        // read after it.
        f.tw.Frame(dt);
        const float x0 = f.Position().x;
        // A tenth of the screen width: 0.1 * 3.5 * 5 = 1.75 units, in one frame or spread over four.
        f.tw.PointerMove({0.6f, 0.5f});
        f.tw.Frame(dt);
        EXPECT_NEAR(f.Position().x - x0, 1.75f, 0.01f);
        for (int i = 1; i <= 4; ++i) {
            // Four steps of 0.025 bring the pointer from 0.6 back to 0.5, undoing the 1.75 units.
            f.tw.PointerMove({0.6f - 0.025f * i, 0.5f});
            f.tw.Frame(dt);
        }
        EXPECT_NEAR(f.Position().x - x0, 0.0f, 0.01f);
    }
}

TEST_F(RunningTest, ReleasingStopsSteeringAndANewTouchStartsWithoutAJump) {
    runner->StartRun();
    tw.PointerDown({0.5f, 0.5f});
    tw.Frame();
    tw.PointerUp();
    tw.Frame();
    const float x0 = Position().x;
    tw.PointerMove({0.9f, 0.5f});
    tw.Frame();
    EXPECT_NEAR(Position().x, x0, 1e-3f) << "no drag while released";
    // The pointer was last at 0.9, so counting that gap as a drag would throw the runner 0.7 * 3.5
    // * 5 = 12.25 units sideways.
    tw.PointerDown({0.2f, 0.5f});
    tw.Frame();
    EXPECT_NEAR(Position().x, x0, 1e-3f) << "the first frame of a touch has no delta";
}

TEST_F(RunningTest, BodyLeansIntoTheDragAndStraightensWhenStill) {
    runner->StartRun();
    tw.PointerDown({0.5f, 0.5f});
    tw.Frame();
    tw.PointerMove({0.55f, 0.5f});
    tw.Frames(1);
    // Twelve frames at 1/60 s are just the 0.2 s that the tween takes.
    tw.Frames(12);  // the finger holds still, but the first frame already turned toward +60
    // Holding still asks for 0 again every frame: straight within the 0.2 s tween.
    EXPECT_NEAR(DeltaAngle(0, body->GetTransform().LocalEulerAngles().y), 0.0f, 0.5f);

    struct Case {
        float dx;
        float yaw;
    };
    for (const Case c : {Case{0.05f, 60.0f}, Case{-0.05f, -60.0f}}) {
        SCOPED_TRACE(c.dx);
        // The pointer rests at 0.55 after the part above, so the first step of the rightward case
        // is really a jump left to about 0.503. The 14 frames after it, about 0.23 s, still
        // outlast the 0.2 s tween.
        float x = 0.5f;
        for (int i = 0; i < 15; ++i) {
            x += c.dx / 15;
            tw.PointerMove({x, 0.5f});
            tw.Frame();
        }
        EXPECT_NEAR(DeltaAngle(0, body->GetTransform().LocalEulerAngles().y), c.yaw, 1.5f);
        tw.PointerMove({x, 0.5f});
    }
}

TEST_F(RunningTest, WallRayTurnsTheHeadingAlongTheRightWallAndPlacesTheFollowPoint) {
    // A wall on the right turned 30 degrees: the runner should settle running along it.
    tw.world.DestroyNow(rightWall);
    SceneObject* wall = Box("SlantedWall", {6, 1, 12}, {0.5f, 2, 60});
    wall->GetTransform().SetLocalEulerAngles({0, 30, 0});
    wall->SetLayer(Layers::NameToLayer("CameraRay"));
    runner->GetTransform().SetPosition({0, 0, 5});
    runner->StartRun();
    tw.Frames(30);
    EXPECT_NEAR(runner->GetTransform().EulerAngles().y, 30.0f, 0.5f);
    // The follow point sits 3 units in from the wall, toward the runner.
    const Vec3 toFollow = follow->GetTransform().Position() - wall->GetTransform().Position();
    const Vec3 wallNormal = -wall->GetTransform().Right();
    // The distance is taken from the wall's centre, so half its thickness of 0.5 is added to the 3
    // units.
    EXPECT_NEAR(glm::dot(toFollow, wallNormal), 3.0f + 0.25f, 0.05f);
}

TEST_F(RunningTest, NoWallOnTheRightLeavesHeadingAndFollowPointAlone) {
    tw.world.DestroyNow(rightWall);
    // A spot chosen by hand, so that a write to the follow point would show in the exact
    // comparison below.
    follow->GetTransform().SetPosition({7, 7, 7});
    runner->StartRun();
    tw.Frames(20);
    EXPECT_NEAR(runner->GetTransform().EulerAngles().y, 0.0f, 1e-3f);
    EXPECT_EQ(follow->GetTransform().Position(), Vec3(7, 7, 7));
}
