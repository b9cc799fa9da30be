// Tests of rigid bodies: kinematic bodies following their transforms, the switch to dynamic with a
// velocity, gravity, landing on static colliders.
#include "PhysicsFixture.h"

namespace mp::test {
namespace {

// Steps a physics world and compares where a body ends up with exact or worked-out values. Bag()
// puts the body on a child of a plain root, so a test can move the root to see the body follow,
// and read the child through BagPosition() to see it fall. root and bag are null until Bag() has
// run, so the tests using them call it first. The last test builds its own hierarchy and checks
// which body each collider is attached to.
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
    // No step runs between this move and the switch to dynamic, so the body must take its start
    // from the transform. A pose kept from the last step would have it fall from y = 10.
    root->GetTransform().SetPosition({2, 50, 3});  // it follows while kinematic, then falls from there
    const Vec3 v0{1, 0, 1};
    body->SetKinematic(false);
    body->SetVelocity(v0);
    constexpr int kSteps = 60;
    Steps(kSteps);
    // Bullet's integrator: velocity first, then position, once per fixed step.
    const float g = physics.Gravity().y;
    const float t = kSteps * kDt;
    // Step k moves the body by g * k * kDt * kDt, and k summed from 1 to n is n(n + 1) / 2. For 60
    // steps that is 1830, against 1800 from the usual g * t * t / 2, a gap the tolerance would not
    // let through.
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
    // 30 steps of 1/60 second at speed 2 make 1 unit along Z, and y stays at 10.
    EXPECT_NEAR(glm::length(BagPosition() - Vec3(0, 10, 1)), 0, 1e-4f);
}

TEST_F(RigidbodyTest, LandsOnAStaticColliderAndItsColliderIsSeenWhereItLies) {
    Floor(1);
    Rigidbody* body = Bag({0, 3, 5});
    body->SetKinematic(false);
    // Three seconds: time to fall the 2.5 units under the box and to come to rest.
    Steps(180);
    EXPECT_NEAR(BagPosition().y, 0.5f, 0.02f);
    EXPECT_LT(glm::length(body->Velocity()), 0.05f);
    RaycastHit hit;
    // The ray is long enough to reach the floor as well, so meeting the bag first shows that its
    // collider came down with the body.
    ASSERT_TRUE(physics.Raycast({0, 10, 5}, {0, -1, 0}, 20, Layers::kEverything, hit));
    EXPECT_EQ(hit.gameObject, bag);
    EXPECT_NEAR(hit.point.y, BagPosition().y + 0.5f, 0.02f);
}

TEST_F(RigidbodyTest, BackToKinematicItStopsAndFollowsItsTransformAgain) {
    Rigidbody* body = Bag({0, 10, 0});
    body->SetKinematic(false);
    Steps(20);
    // 20 steps drop it by g * 210 / 3600, about 0.058 g, which passes half a unit once g is above
    // 8.6.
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
    // The bag goes with its root, taking body and collider along. The steps after it would run
    // into anything the simulation still held of them.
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
    // The body was set non-kinematic before it was disabled, and that setting must outlast the
    // disabling for it to fall now.
    body->SetEnabled(true);
    Steps(20);
    EXPECT_LT(BagPosition().y, 9.5f);
}

} // namespace
TEST_F(RigidbodyTest, EachColliderMovesWithTheNearestEnabledBodyAboveIt) {
    // Root (body) / Arm (collider) / Hand (body, collider) / Finger (collider); Loose (collider) stands apart.
    SceneObject* rootObject = Box("Root", {0, 0, 0}, {1, 1, 1});
    auto* rootBody = rootObject->AddComponent<Rigidbody>();
    SceneObject* arm = Box("Arm", {2, 0, 0}, {1, 1, 1}, rootObject);
    SceneObject* hand = Box("Hand", {2, 0, 0}, {1, 1, 1}, arm);
    SceneObject* finger = Box("Finger", {1, 0, 0}, {1, 1, 1}, hand);
    SceneObject* loose = Box("Loose", {0, 0, 9}, {1, 1, 1});
    Rigidbody* handBody = nullptr;
    struct Case {
        const char* step;
        std::function<void()> act;
        // Pointers to the variables, not to the bodies: handBody is still null when the table is
        // built and is filled in by the second case.
        Rigidbody* const* root;
        Rigidbody* const* arm;
        Rigidbody* const* hand;
        Rigidbody* const* finger;
    };
    Rigidbody* none = nullptr;
    // Each case starts from the state the one before it left, so their order matters. The last
    // expects &none because rootBody still holds the address of the destroyed body.
    const Case cases[] = {
        {"one body on the root", [] {}, &rootBody, &rootBody, &rootBody, &rootBody},
        {"a body added lower down takes what is below it", [&] { handBody = hand->AddComponent<Rigidbody>(); }, &rootBody,
         &rootBody, &handBody, &handBody},
        {"the lower body switched off gives them back", [&] { handBody->SetEnabled(false); }, &rootBody, &rootBody, &rootBody,
         &rootBody},
        {"and on again takes them", [&] { handBody->SetEnabled(true); }, &rootBody, &rootBody, &handBody, &handBody},
        {"the root's body gone", [&] { world.DestroyNow(rootBody); }, &none, &none, &handBody, &handBody},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        c.act();
        world.Step(kDt);
        EXPECT_EQ(rootObject->GetComponent<Collider>()->AttachedRigidbody(), *c.root);
        EXPECT_EQ(arm->GetComponent<Collider>()->AttachedRigidbody(), *c.arm);
        EXPECT_EQ(hand->GetComponent<Collider>()->AttachedRigidbody(), *c.hand);
        EXPECT_EQ(finger->GetComponent<Collider>()->AttachedRigidbody(), *c.finger);
        EXPECT_EQ(loose->GetComponent<Collider>()->AttachedRigidbody(), nullptr);
    }
}

} // namespace mp::test
