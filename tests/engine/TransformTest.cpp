// Euler convention (Z, then X, then Y), axes, LookAt, reparenting with and without keeping placement.
#include "TestWorld.h"

#include "engine/core/Math.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
// Compares component by component, so a failure names the axis that is off.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
} // namespace

TEST(EulerTest, RotationsMoveForwardAsTheFrameExpects) {
    struct Case {
        Vec3 euler;
        Vec3 forward;
        Vec3 up;
    };
    // The last row is the one that fixes the order of pitch and yaw. Pitch first takes forward to
    // (0, -1, 0), which yaw leaves alone, and up to (0, 0, 1), which yaw turns to (1, 0, 0). With
    // yaw first, forward would end at (1, 0, 0).
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},    // positive yaw turns forward toward right
        {{0, -90, 0}, {-1, 0, 0}, {0, 1, 0}},
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},   // positive pitch looks down
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},   // positive roll tips up toward left
        // Z first, then X, then Y: roll then pitch then yaw.
        {{90, 90, 0}, {0, -1, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.euler.x << "," << c.euler.y << "," << c.euler.z);
        const Quat q = EulerToQuat(c.euler);
        ExpectNear(q * axis::Forward, c.forward);
        ExpectNear(q * axis::Up, c.up);
    }
}

TEST(EulerTest, EulerRoundTripsIntoZeroTo360) {
    const Vec3 cases[] = {{10, 20, 30}, {0, 270, 0}, {-30, -45, 0}, {80, 359, 5}};
    for (const auto& e : cases) {
        const Vec3 back = QuatToEuler(EulerToQuat(e));
        SCOPED_TRACE(testing::Message() << e.x << "," << e.y << "," << e.z);
        const Quat a = EulerToQuat(e), b = EulerToQuat(back);
        // Compares rotations, not angles, since different angles can describe the same turn. A
        // quaternion and its negative are also the same rotation, so the dot product may be near 1
        // or -1 and only its size counts.
        EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.0f, 1e-5f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            // The upper bound is exclusive: a full turn has to come back as 0, not as 360.
            EXPECT_LT(back[i], 360.0f);
        }
    }
    // A negative yaw comes back as -90 + 360 = 270. The tolerance is wider because these are
    // degrees, not unit vectors.
    ExpectNear(QuatToEuler(EulerToQuat({0, -90, 0})), {0, 270, 0}, 1e-3f);
}

TEST(TransformTest, LookAtPointsForwardAtTheTargetWithWorldUp) {
    test::TestWorld tw;
    SceneObject* o = tw.world.CreateObject("Eye");
    o->GetTransform().SetPosition({0, 5, -10});
    o->GetTransform().LookAt({0, 0, 0});
    // The expected direction is target minus position: (0, 0, 0) - (0, 5, -10) = (0, -5, 10).
    ExpectNear(o->GetTransform().Forward(), glm::normalize(Vec3(0, -5, 10)));
    EXPECT_NEAR(o->GetTransform().Right().y, 0.0f, 1e-5f) << "no roll";
    EXPECT_GT(o->GetTransform().Up().y, 0.0f);
    // The new target is level with the eye and straight along x, so the turn is a pure yaw of 90.
    o->GetTransform().LookAt({10, 5, -10});
    EXPECT_NEAR(o->GetTransform().EulerAngles().y, 90.0f, 1e-3f);
}

TEST(TransformTest, ChildWorldValuesFollowTheParent) {
    test::TestWorld tw;
    SceneObject* parent = tw.world.CreateObject("P");
    SceneObject* child = tw.world.CreateObject("C", parent);
    parent->GetTransform().SetPosition({1, 0, 0});
    parent->GetTransform().SetLocalEulerAngles({0, 90, 0});
    parent->GetTransform().SetLocalScale({2, 2, 2});
    child->GetTransform().SetLocalPosition({0, 0, 1});
    // Scale, then rotation, then translation: (0, 0, 1) doubles to (0, 0, 2), yaw 90 turns it to
    // (2, 0, 0), and the parent's position makes it (3, 0, 0).
    ExpectNear(child->GetTransform().Position(), {3, 0, 0});
    ExpectNear(child->GetTransform().Forward(), {1, 0, 0});
    // A direction takes the rotation but not the scale, so its length stays 1 and not 2.
    ExpectNear(parent->GetTransform().TransformDirection({0, 0, 1}), {1, 0, 0});
    // The inverse undoes the steps backwards: minus the position gives (2, 0, 0), turned back (0,
    // 0, 2), halved (0, 0, 1).
    ExpectNear(parent->GetTransform().InverseTransformPoint({3, 0, 0}), {0, 0, 1});
    // The cached world matrix must notice the parent moving.
    parent->GetTransform().SetPosition({0, 0, 0});
    // The child's position was already read above, so a stale matrix would still answer (3, 0, 0)
    // here.
    ExpectNear(child->GetTransform().Position(), {2, 0, 0});
}

TEST(TransformTest, ReparentingKeepsOrResetsWorldPlacement) {
    test::TestWorld tw;
    SceneObject* a = tw.world.CreateObject("A");
    SceneObject* b = tw.world.CreateObject("B");
    b->GetTransform().SetPosition({10, 0, 0});
    b->GetTransform().SetLocalEulerAngles({0, 90, 0});
    SceneObject* kept = tw.world.CreateObject("Kept", a);
    kept->GetTransform().SetLocalPosition({1, 2, 3});
    kept->SetParent(b, true);
    ExpectNear(kept->GetTransform().Position(), {1, 2, 3});
    SceneObject* reset = tw.world.CreateObject("Reset", a);
    reset->GetTransform().SetLocalPosition({1, 2, 3});
    reset->SetParent(b, false);
    ExpectNear(reset->GetTransform().LocalPosition(), {1, 2, 3});
    // The unchanged local offset is now read in the new parent's frame: yaw 90 turns (1, 2, 3)
    // into (3, 2, -1), and adding (10, 0, 0) gives (13, 2, -1).
    ExpectNear(reset->GetTransform().Position(), {13, 2, -1});
    EXPECT_EQ(tw.world.Find("/B/Reset"), reset);
    EXPECT_EQ(b->Find("Kept"), kept);
    EXPECT_EQ(a->ChildCount(), 0u);
    // A parent cannot move under its own child.
    b->SetParent(kept);
    // The call is refused without effect, so `b` is still a root; accepting it would close a loop,
    // as `kept` is already a child of `b`.
    EXPECT_EQ(b->Parent(), nullptr);
}

TEST(TransformTest, FindByNameAndPath) {
    test::TestWorld tw;
    SceneObject* root = tw.world.CreateObject("Canvas");
    SceneObject* panel = tw.world.CreateObject("StartPanel", root);
    SceneObject* btn = tw.world.CreateObject("startBtn", panel);
    EXPECT_EQ(tw.world.Find("/Canvas/StartPanel/startBtn"), btn);
    // A bare name is found at any depth, while a leading slash starts the path at the roots.
    EXPECT_EQ(tw.world.Find("startBtn"), btn);
    EXPECT_EQ(root->Find("StartPanel/startBtn"), btn);
    // Each ".." climbs one parent: first the panel, then the canvas.
    EXPECT_EQ(btn->Find("../.."), root);
    EXPECT_EQ(tw.world.Find("/Canvas/Nope"), nullptr);
    EXPECT_EQ(btn->Path(), "/Canvas/StartPanel/startBtn");
}
