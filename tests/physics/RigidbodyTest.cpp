// Tests of rigid bodies: kinematic bodies following their transforms, the switch to dynamic with a
// velocity, gravity, landing on static colliders.
#include "PhysicsFixture.h"

namespace mp::test {
namespace {

class RigidbodyTest : public PhysicsFixture, public ::testing::Test {
protected:
    // A 1-unit box with a body, kinematic as the sandbag stands, on a child of a root.
    Rigidbody* Bag(const Vec3& rootPosition) {
        root = world.CreateObject("SandBag");
        root->GetTransform().SetPosition(rootPosition);
        bag = Box("Bag", {0, 0, 0}, {1, 1, 1}, root);
        auto* body = bag->AddComponent<Rigidbody>();
        body->SetKinematic(true);
        return body;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Step(kDt);
    }
    Vec3 BagPosition() const { return bag->GetTransform().Position(); }

    SceneObject* root = nullptr;
    SceneObject* bag = nullptr;
};

TEST_F(RigidbodyTest, KinematicBodyStaysWhereItsTransformPutsIt) {
    Rigidbody* body = Bag({0, 10, 0});
    Steps(30);
    EXPECT_EQ(BagPosition(), Vec3(0, 10, 0));
    root->GetTransform().SetPosition({5, 20, 0});
    Steps(30);
    EXPECT_EQ(BagPosition(), Vec3(5, 20, 0));
    EXPECT_EQ(bag->GetComponent<Collider>()->AttachedRigidbody(), body);
}

TEST_F(RigidbodyTest, SwitchedToDynamicItFallsUnderGravityWithTheVelocityItWasGiven) {
    Rigidbody* body = Bag({0, 10, 0});
    Steps(5);
    root->GetTransform().SetPosition({2, 50, 3});  // it follows while kinematic, then falls from there
    const Vec3 v0{1, 0, 1};
    body->SetKinematic(false);
    body->SetVelocity(v0);
    constexpr int kSteps = 60;
    Steps(kSteps);
    // Bullet's integrator: velocity first, then position, once per fixed step.
    const float g = physics.Gravity().y;
    const float t = kSteps * kDt;
    const Vec3 expected = Vec3(2, 50, 3) + v0 * t + Vec3(0, g * kDt * kDt * kSteps * (kSteps + 1) / 2, 0);
    EXPECT_NEAR(glm::length(BagPosition() - expected), 0, 1e-3f);
    EXPECT_NEAR(glm::length(body->Velocity() - (v0 + Vec3(0, g * t, 0))), 0, 1e-3f);
    EXPECT_EQ(root->GetTransform().Position(), Vec3(2, 50, 3)) << "only the body's object moves";
}

TEST_F(RigidbodyTest, WithoutGravityItKeepsItsVelocity) {
    Rigidbody* body = Bag({0, 10, 0});
    body->SetUseGravity(false);
    body->SetKinematic(false);
    body->SetVelocity({0, 0, 2});
    Steps(30);
    EXPECT_NEAR(glm::length(BagPosition() - Vec3(0, 10, 1)), 0, 1e-4f);
}

TEST_F(RigidbodyTest, LandsOnAStaticColliderAndItsColliderIsSeenWhereItLies) {
    Floor(1);
    Rigidbody* body = Bag({0, 3, 5});
    body->SetKinematic(false);
    Steps(180);
    EXPECT_NEAR(BagPosition().y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(body->Velocity()), 0.05f);
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 10, 5}, {0, -1, 0}, 20, Layers::kEverything, hit));
    EXPECT_EQ(hit.gameObject, bag);
    EXPECT_NEAR(hit.point.y, BagPosition().y + 0.5f, 0.02f);
}

TEST_F(RigidbodyTest, BackToKinematicItStopsAndFollowsItsTransformAgain) {
    Rigidbody* body = Bag({0, 10, 0});
    body->SetKinematic(false);
    Steps(20);
    ASSERT_LT(BagPosition().y, 9.5f);
    body->SetKinematic(true);
    bag->GetTransform().SetLocalPosition({0, 0, 0});  // as the sandbag is put back for a new stage
    Steps(20);
    EXPECT_EQ(BagPosition(), Vec3(0, 10, 0));
}

TEST_F(RigidbodyTest, DestroyingAFallingBodyMidFlightIsSafe) {
    Rigidbody* body = Bag({0, 10, 0});
    body->SetKinematic(false);
    Steps(10);
    world.DestroyNow(root);
    Steps(10);
    EXPECT_EQ(physics.ColliderCount(), 0u);
}

TEST_F(RigidbodyTest, ADisabledBodyLeavesItsCollidersStatic) {
    Rigidbody* body = Bag({0, 10, 0});
    body->SetKinematic(false);
    body->SetEnabled(false);
    Steps(20);
    EXPECT_EQ(BagPosition(), Vec3(0, 10, 0));
    EXPECT_EQ(bag->GetComponent<Collider>()->AttachedRigidbody(), nullptr);
    body->SetEnabled(true);
    Steps(20);
    EXPECT_LT(BagPosition().y, 9.5f);
}

} // namespace
} // namespace mp::test
