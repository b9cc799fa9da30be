// Tests of raycasts (layer masks, triggers, distances, rays from inside) and of colliders following their
// transforms: moved by code, by a parent, by a frame's updates, resized, switched off.
#include "PhysicsFixture.h"

#include "engine/scene/Layers.h"

#include <limits>

namespace mp::test {
namespace {

class RaycastTest : public PhysicsFixture, public ::testing::Test {
protected:
    // Casts along +X from the origin.
    bool Cast(RaycastHit& hit, float maxDistance = PhysicsWorld::kInfinity, uint32_t mask = Layers::kEverything,
              QueryTriggers triggers = QueryTriggers::Ignore) {
        return physics.Raycast({0, 0, 0}, {1, 0, 0}, maxDistance, mask, hit, triggers);
    }
    float HitX(float maxDistance = PhysicsWorld::kInfinity, uint32_t mask = Layers::kEverything) {
        RaycastHit hit;
        return Cast(hit, maxDistance, mask) ? hit.point.x : -1;
    }
};

struct MaskCase {
    const char* name;
    std::vector<std::string_view> layers;
    float hitX;  // -1: nothing
};

class RaycastMaskTest : public RaycastTest, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(RaycastMaskTest, SeesOnlyTheLayersOfItsMask) {
    Box("Near", {3, 0, 0}, {1, 2, 2});   // Default, face x = 2.5
    Box("Far", {6, 0, 0}, {1, 2, 2})->SetLayer(Layers::NameToLayer("CameraRay"));
    Box("Other", {9, 0, 0}, {1, 2, 2})->SetLayer(Layers::NameToLayer("Ignore Raycast"));
    uint32_t mask = 0;
    for (auto name : GetParam().layers) mask |= Layers::Mask({name});
    EXPECT_NEAR(HitX(PhysicsWorld::kInfinity, mask), GetParam().hitX, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, RaycastMaskTest,
    ::testing::Values(MaskCase{"Default", {"Default"}, 2.5f}, MaskCase{"CameraRay", {"CameraRay"}, 5.5f},
                      MaskCase{"Both", {"Default", "CameraRay"}, 2.5f}, MaskCase{"IgnoreRaycast", {"Ignore Raycast"}, 8.5f},
                      MaskCase{"Unused", {"Water"}, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RaycastTest, DefaultLayersLeaveOutIgnoreRaycast) {
    Box("Hidden", {3, 0, 0}, {1, 2, 2})->SetLayer(Layers::NameToLayer("Ignore Raycast"));
    Box("Seen", {6, 0, 0}, {1, 2, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.gameObject->Name(), "Seen");
}

TEST_F(RaycastTest, GivesTheClosestHitsPointNormalDistanceAndCollider) {
    SceneObject* wall = Box("Wall", {5, 1, 0}, {2, 6, 6});
    wall->GetTransform().SetEulerAngles({0, 30, 0});
    Box("Behind", {9, 0, 0}, {1, 6, 6});
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 0.5f, 0}, {2, 0, 0}, 100, Layers::kEverything, hit));
    EXPECT_EQ(hit.gameObject, wall);
    EXPECT_EQ(hit.collider, wall->GetComponent<Collider>());
    // The face toward the ray is the box's -X face turned by 30 degrees about Y.
    const Vec3 faceNormal = wall->GetTransform().Right() * -1.0f;
    EXPECT_NEAR(glm::length(hit.normal - faceNormal), 0, 1e-5f);
    EXPECT_NEAR(glm::dot(hit.point - (Vec3(5, 1, 0) + faceNormal), faceNormal), 0, 1e-4f);
    EXPECT_NEAR(hit.distance, hit.point.x, 1e-5f);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-6f);
}

TEST_F(RaycastTest, MaxDistanceMayBeInfiniteOrTooShort) {
    Box("Far", {2000, 0, 0}, {2, 2, 2});
    RaycastHit hit;
    ASSERT_TRUE(Cast(hit, std::numeric_limits<float>::infinity()));
    EXPECT_NEAR(hit.distance, 1999, 1e-3f);
    EXPECT_FALSE(Cast(hit, 1998.9f));
    EXPECT_TRUE(Cast(hit, 1999.1f));
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {-1, 0, 0}, PhysicsWorld::kInfinity, Layers::kEverything, hit));
    EXPECT_FALSE(physics.Raycast({0, 0, 0}, {0, 0, 0}, 10, Layers::kEverything, hit));
}

TEST_F(RaycastTest, TriggersAreSeenOnlyWhenAsked) {
    Trigger("Volume", {3, 0, 0}, {1, 2, 2});
    Box("Solid", {6, 0, 0}, {1, 2, 2});
    RaycastHit hit;
    ASSERT_TRUE(Cast(hit));
    EXPECT_EQ(hit.gameObject->Name(), "Solid");
    ASSERT_TRUE(Cast(hit, PhysicsWorld::kInfinity, Layers::kEverything, QueryTriggers::Collide));
    EXPECT_EQ(hit.gameObject->Name(), "Volume");
}

TEST_F(RaycastTest, ARayStartingInsideAColliderDoesNotHitIt) {
    Box("Around", {0, 0, 0}, {2, 2, 2});
    SceneObject* ball = world.CreateObject("Ball");
    ball->AddComponent<SphereCollider>()->SetRadius(3);
    Box("Outside", {6, 0, 0}, {1, 2, 2});
    EXPECT_NEAR(HitX(), 5.5f, 1e-5f);
    CharacterController* cc = Character({0, -1, 0});  // the ray starts inside the capsule too
    EXPECT_NEAR(HitX(), 5.5f, 1e-5f);
    // From outside, the character is hit like any collider.
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({-4, 0, 0}, {1, 0, 0}, 100, Layers::kEverything, hit));
    EXPECT_EQ(hit.gameObject->Name(), "Ball");
    ball->SetActive(false);
    ASSERT_TRUE(physics.Raycast({-4, 0, 0}, {1, 0, 0}, 100, Layers::kEverything, hit));
    EXPECT_EQ(hit.gameObject->Name(), "Around");
    world.DestroyNow(&cc->Owner());
}

// Bullet finds round shapes by iteration, to about 1e-5.
TEST_F(RaycastTest, SeesShapesOfEveryKind) {
    SceneObject* sphere = world.CreateObject("Sphere");
    sphere->GetTransform().SetPosition({5, 0, 0});
    sphere->AddComponent<SphereCollider>()->SetRadius(1.5f);
    EXPECT_NEAR(HitX(), 3.5f, 5e-5f);
    world.DestroyNow(sphere);
    SceneObject* capsule = world.CreateObject("Capsule");
    capsule->GetTransform().SetPosition({5, 0, 0});
    auto* c = capsule->AddComponent<CapsuleCollider>();
    c->SetRadius(0.5f);
    c->SetHeight(4);
    c->SetDirection(CapsuleCollider::X);
    EXPECT_NEAR(HitX(), 3, 5e-5f);  // lying along the ray: the tip at 5 - 2
    c->SetDirection(CapsuleCollider::Y);
    EXPECT_NEAR(HitX(), 4.5f, 5e-5f);
}

// ---- colliders following their transforms ------------------------------------------------------------

TEST_F(RaycastTest, AColliderFollowsItsParentsMoveTurnAndScale) {
    SceneObject* parent = world.CreateObject("Parent");
    Box("Child", {2, 0, 0}, {1, 1, 4}, parent);
    EXPECT_NEAR(HitX(), 1.5f, 1e-5f);
    parent->GetTransform().SetPosition({3, 0, 0});
    EXPECT_NEAR(HitX(), 4.5f, 1e-5f);
    parent->GetTransform().SetEulerAngles({0, 90, 0});  // the child swings to (3, 0, -2): off the ray
    EXPECT_NEAR(HitX(), -1, 1e-5f);
    parent->GetTransform().SetEulerAngles({0, 0, 0});
    parent->GetTransform().SetLocalScale({2, 2, 2});  // child at x = 3 + 4, 2 wide
    EXPECT_NEAR(HitX(), 6, 1e-5f);
}

// Colliders are told of moves by their transforms: the watch must survive a second collider on the same
// object going, and must leave with the last one.
TEST_F(RaycastTest, CollidersSharingAnObjectKeepFollowingItAsTheyGo) {
    SceneObject* box = Box("Box", {3, 0, 0}, {1, 1, 1});
    auto* wide = box->AddComponent<BoxCollider>();
    wide->SetSize({3, 1, 1});
    EXPECT_NEAR(HitX(), 1.5f, 1e-5f);
    world.DestroyNow(wide);
    box->GetTransform().SetPosition({5, 0, 0});
    EXPECT_NEAR(HitX(), 4.5f, 1e-5f);
    world.DestroyNow(box->GetComponent<BoxCollider>());
    box->GetTransform().SetPosition({2, 0, 0});
    EXPECT_NEAR(HitX(), -1, 1e-5f);
}

// A piece built and then placed, as the road builder does: its colliders are met where it was put.
TEST_F(RaycastTest, CollidersPlacedRightAfterTheyCameAreMetWhereTheyWerePut) {
    SceneObject* piece = world.CreateObject("Piece");
    Box("Wall", {2, 0, 0}, {1, 1, 1}, piece);
    Box("Scaled", {0, 0, 3}, {1, 1, 1}, piece);
    piece->GetTransform().SetPosition({6, 0, 0});
    piece->Child(1)->GetTransform().SetLocalScale({1, 1, 8});  // reaches back over the ray
    EXPECT_NEAR(HitX(), 5.5f, 1e-5f) << "the scaled one: at x = 6, 1 wide";
    world.DestroyNow(piece->Child(1));
    EXPECT_NEAR(HitX(), 7.5f, 1e-5f);
}

TEST_F(RaycastTest, AColliderMovedToAnotherParentFollowsThatParent) {
    SceneObject* from = world.CreateObject("From");
    SceneObject* to = world.CreateObject("To");
    to->GetTransform().SetPosition({4, 0, 0});
    SceneObject* box = Box("Box", {2, 0, 0}, {1, 1, 1}, from);
    EXPECT_NEAR(HitX(), 1.5f, 1e-5f);
    box->SetParent(to, false);  // keeps its local place: now at x = 6
    EXPECT_NEAR(HitX(), 5.5f, 1e-5f);
    from->GetTransform().SetPosition({-10, 0, 0});
    EXPECT_NEAR(HitX(), 5.5f, 1e-5f);
    to->GetTransform().SetPosition({1, 0, 0});
    EXPECT_NEAR(HitX(), 2.5f, 1e-5f);
}

// A component that moves its object a little each frame, as a tween or game code would.
class Slider : public Component {
    MP_COMPONENT(Slider)
public:
    void Update() override { GetTransform().Translate({1, 0, 0}); }
};

TEST_F(RaycastTest, AColliderMovedDuringAFrameIsSeenWhereItIsAfterIt) {
    SceneObject* box = Box("Box", {3, 0, 0}, {1, 2, 2});
    box->AddComponent<Slider>();
    for (int frame = 1; frame <= 5; ++frame) {
        world.Step(kDt);
        EXPECT_NEAR(HitX(), 2.5f + frame, 1e-5f) << "frame " << frame;
    }
}

TEST_F(RaycastTest, ShapeChangesAndSwitchesTakeEffectAtOnce) {
    SceneObject* box = Box("Box", {5, 0, 0}, {1, 2, 2});
    auto* collider = box->GetComponent<BoxCollider>();
    collider->SetSize({3, 2, 2});
    EXPECT_NEAR(HitX(), 3.5f, 1e-5f);
    collider->SetCenter({-1, 0, 0});
    EXPECT_NEAR(HitX(), 2.5f, 1e-5f);
    collider->SetEnabled(false);
    EXPECT_NEAR(HitX(), -1, 1e-5f);
    collider->SetEnabled(true);
    EXPECT_NEAR(HitX(), 2.5f, 1e-5f);
    collider->SetTrigger(true);
    EXPECT_NEAR(HitX(), -1, 1e-5f);
    collider->SetTrigger(false);
    box->SetActive(false);
    EXPECT_NEAR(HitX(), -1, 1e-5f);
    box->SetActive(true);
    EXPECT_NEAR(HitX(), 2.5f, 1e-5f);
    world.DestroyNow(box);
    EXPECT_NEAR(HitX(), -1, 1e-5f);
    EXPECT_EQ(physics.ColliderCount(), 0u);
}

// Two boxes whose tops lie at the very same place (a slow floor laid flush on a road floor): a ray or a
// sweep straight down meets both at exactly the same distance. The one registered first must win, however
// the broadphase tree came to be shaped (here: by other colliders before, between and after the pair, all
// in one sync or arriving one by one).
struct FlushCase {
    const char* name;
    bool roadFirst;
    int fillersBefore, fillersBetween, fillersAfter;
    bool syncEach;  // bring each collider in on its own
};

class FlushTieTest : public RaycastTest, public ::testing::WithParamInterface<FlushCase> {
protected:
    void Filler(int n) {
        for (int i = 0; i < n; ++i) {
            // Spread along a road-like line on both sides, so the pair lands deep or shallow in the tree.
            const float z = static_cast<float>((i * 37) % 61) * 3.0f - 90.0f;
            Box("Filler" + std::to_string(i), {static_cast<float>(i % 5) * 4.0f - 8.0f, -3.0f, z}, {1, 1, 1});
            if (GetParam().syncEach) physics.SyncTransforms();
        }
    }
    void Pair() {
        const FlushCase& c = GetParam();
        Filler(c.fillersBefore);
        for (int k = 0; k < 2; ++k) {
            const bool road = (k == 0) == c.roadFirst;
            Box(road ? "Road" : "SlowFloor", {0, 0, 0}, {2, 1, 2});
            if (c.syncEach) physics.SyncTransforms();
            if (k == 0) Filler(c.fillersBetween);
        }
        Filler(c.fillersAfter);
    }
    const char* Expected() const { return GetParam().roadFirst ? "Road" : "SlowFloor"; }
};

TEST_P(FlushTieTest, TheColliderRegisteredFirstWinsAnExactTie) {
    Pair();
    RaycastHit hit;
    ASSERT_TRUE(physics.Raycast({0, 5, 0}, {0, -1, 0}, 10, Layers::kEverything, hit));
    EXPECT_FLOAT_EQ(hit.point.y, 0.5f);
    EXPECT_EQ(hit.gameObject->Name(), Expected()) << "ray";

    SceneObject* runner = world.CreateObject("Runner");
    runner->GetTransform().SetPosition({0, 2, 0});
    auto* controller = runner->AddComponent<CharacterController>();
    controller->SetRadius(0.3f);
    controller->SetHeight(1.0f);
    auto* log = runner->AddComponent<HitLog>();
    controller->Move({0, -3, 0});
    ASSERT_FALSE(log->hits.empty());
    EXPECT_EQ(log->hits.front().name, Expected()) << "sweep";
}

INSTANTIATE_TEST_SUITE_P(
    Trees, FlushTieTest,
    ::testing::Values(FlushCase{"RoadAlone", true, 0, 0, 0, false}, FlushCase{"SlowAlone", false, 0, 0, 0, false},
                      FlushCase{"RoadAfterMany", true, 40, 0, 0, false}, FlushCase{"SlowAfterMany", false, 40, 0, 0, false},
                      FlushCase{"RoadAmongMany", true, 13, 29, 17, false}, FlushCase{"SlowAmongMany", false, 13, 29, 17, false},
                      FlushCase{"RoadOneByOne", true, 9, 21, 30, true}, FlushCase{"SlowOneByOne", false, 9, 21, 30, true},
                      FlushCase{"RoadBeforeMany", true, 0, 3, 60, false}, FlushCase{"SlowBeforeMany", false, 0, 3, 60, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A stage's worth of colliders built in one go (inserted into the broadphase together) are each found
// where they stand, and so are those that came one by one before them.
TEST_F(RaycastTest, CollidersBuiltTogetherAreEachFoundWhereTheyStand) {
    for (int i = 0; i < 8; ++i) {
        Box("Early" + std::to_string(i), {static_cast<float>(i) * 3.0f, 0, -10}, {1, 1, 1});
        physics.SyncTransforms();
    }
    for (int i = 0; i < 300; ++i) Box("Piece" + std::to_string(i), {static_cast<float>(i % 20) * 3.0f, 0, static_cast<float>(i / 20) * 3.0f}, {1, 1, 1});
    RaycastHit hit;
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(physics.Raycast({static_cast<float>(i) * 3.0f, 5, -10}, {0, -1, 0}, 10, Layers::kEverything, hit));
        EXPECT_EQ(hit.gameObject->Name(), "Early" + std::to_string(i));
    }
    for (int i = 0; i < 300; ++i) {
        const Vec3 top{static_cast<float>(i % 20) * 3.0f, 5, static_cast<float>(i / 20) * 3.0f};
        ASSERT_TRUE(physics.Raycast(top, {0, -1, 0}, 10, Layers::kEverything, hit)) << i;
        EXPECT_EQ(hit.gameObject->Name(), "Piece" + std::to_string(i));
        EXPECT_EQ(physics.OverlapBox(top - Vec3(0, 5, 0), Vec3(0.4f), Layers::kEverything).size(), 1u) << i;
    }
}

} // namespace
} // namespace mp::test

namespace mp::test {
namespace {

// A ray meets a box where the box is, edges sharp: beside its end it passes on to what is behind, on its
// face right up to the edge it meets the face with the face's normal (a wall's end must not turn a heading).
struct EdgeCase {
    const char* name;
    float z;        // where the ray passes; the near box ends at z = 0
    float hitX;     // face met
    Vec3 normal;
};

class RaycastBoxEdgeTest : public PhysicsFixture, public ::testing::TestWithParam<EdgeCase> {};

TEST_P(RaycastBoxEdgeTest, BoxesHaveSharpEdges) {
    const EdgeCase& c = GetParam();
    // Face at x = 3, from z = -18 to 0: a road piece's wall, laid turned as after a bend.
    SceneObject* wall = Box("Wall", {3.25f, 1, -9}, {1, 1, 1});
    wall->GetTransform().SetLocalScale({0.5f, 1.4f, 18});
    wall->GetTransform().SetEulerAngles({0, 180, 0});
    Box("Behind", {4.5f, 1, 0}, {1, 1.4f, 4});  // face at x = 4
    RaycastHit hit;
    // Slanting a little toward the wall's end, as a runner's ray does coming out of a bend.
    ASSERT_TRUE(physics.Raycast({0, 1, c.z - 0.3f}, {3, 0, 0.3f}, 10, Layers::kEverything, hit));
    EXPECT_NEAR(hit.point.x, c.hitX, 1e-4f);
    EXPECT_NEAR(glm::length(hit.normal - c.normal), 0, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, RaycastBoxEdgeTest,
    ::testing::Values(EdgeCase{"OnTheFace", -5, 3, {-1, 0, 0}}, EdgeCase{"AMillimetreFromTheEnd", -0.001f, 3, {-1, 0, 0}},
                      EdgeCase{"JustPastTheEnd", 0.005f, 4, {-1, 0, 0}}, EdgeCase{"APastTheEndBy2cm", 0.02f, 4, {-1, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Sphere volumes turning every frame (spinning pickups) are where their transforms put them afterwards:
// a turn about the vertical through the centre leaves them still, any other turn, a move in the same
// frame or a turning parent carries them along.
struct TurnCase {
    const char* name;
    Vec3 center;        // the sphere's centre on its object
    Vec3 stepDegrees;   // the object's turn each frame
    Vec3 stepMove;      // and its move each frame
    bool parentTurns;   // the turn is its parent's
};

class TurningSphereTest : public RaycastTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(TurningSphereTest, StaysWhereItsTransformPutsIt) {
    const TurnCase& c = GetParam();
    SceneObject* parent = world.CreateObject("Holder");
    parent->GetTransform().SetPosition({2, 0, 5});
    SceneObject* pickup = world.CreateObject("Food", parent);
    pickup->GetTransform().SetLocalPosition({1, 0.5f, 0});  // off the holder's vertical
    auto* sphere = pickup->AddComponent<SphereCollider>();
    sphere->SetRadius(0.4f);
    sphere->SetCenter(c.center);
    sphere->SetTrigger(true);
    Transform& turning = c.parentTurns ? parent->GetTransform() : pickup->GetTransform();
    const Quat step = EulerToQuat(c.stepDegrees);
    for (int frame = 0; frame < 12; ++frame) {
        turning.SetLocalRotation(turning.LocalRotation() * step);
        if (frame % 3 == 1) turning.SetLocalRotation(turning.LocalRotation() * step);  // two turns in a frame
        if (frame % 4 == 2) pickup->GetTransform().SetLocalPosition(pickup->GetTransform().LocalPosition() + c.stepMove);
        const Vec3 expected = pickup->GetTransform().TransformPoint(c.center);
        const auto hits = physics.OverlapBox(expected, Vec3(0.05f), Layers::kEverything, QueryTriggers::Collide);
        ASSERT_EQ(hits.size(), 1u) << "frame " << frame;
        const Vec3 center = (hits[0].boundsMin + hits[0].boundsMax) * 0.5f;
        EXPECT_NEAR(glm::length(center - expected), 0, 1e-4f) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Turns, TurningSphereTest,
    ::testing::Values(TurnCase{"SpinAboutItsCentre", {0, 0.9f, 0}, {0, 7, 0}, {0, 0, 0}, false},
                      TurnCase{"SpinWithCentreOffTheAxis", {0.6f, 0.9f, 0}, {0, 7, 0}, {0, 0, 0}, false},
                      TurnCase{"TumbleAboutAnotherAxis", {0, 0.9f, 0}, {9, 0, 0}, {0, 0, 0}, false},
                      TurnCase{"SpinWithCentreAhead", {0, 0, 0.7f}, {0, 7, 0}, {0, 0, 0}, false},
                      TurnCase{"RollAboutTheCentreAhead", {0, 0, 0.7f}, {0, 0, 11}, {0, 0, 0}, false},
                      TurnCase{"SpinAndMove", {0, 0.9f, 0}, {0, 7, 0}, {0.3f, 0, 0.2f}, false},
                      TurnCase{"ParentSpins", {0, 0.9f, 0}, {0, 7, 0}, {0, 0, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace mp::test
