// Tests of the character controller: wall slides, corners, touches and their order, handlers that
// destroy things, standing and running on the ground, radius changes, steps and slopes.
#include "PhysicsFixture.h"

#include <cmath>

namespace mp::test {
namespace {

// Moves a capsule with CharacterController::Move among boxes, ramps and trigger volumes, then
// checks where its feet end up, which flags come back and which touches reached the log behind
// Hits(). Box, Wall, Floor, Trigger and Character set up each scene, and the test loops stand in
// for frames; one test lets a component call Move during world.Step instead. A capsule made
// without sizes has radius 0.5 and skin 0.05, so it rests 0.55 from a wall's face and 0.05 above a
// floor. Move adds no gravity, so the tests that need a fall put it into the motion.
class ControllerTest : public PhysicsFixture, public ::testing::Test {};

// ---- walls -------------------------------------------------------------------------------------------

struct WallCase {
    float degrees;  // angle between the motion and the wall
};

// TestWithParam already brings in testing::Test, so deriving from ControllerTest as well would
// give the class two Test bases. The parameterised fixtures therefore build on PhysicsFixture
// directly.
class WallSlideTest : public PhysicsFixture, public ::testing::TestWithParam<WallCase> {};

// A wall of road pieces whose face is at x = 2.5; the capsule (radius 0.5, skin 0.05) stops with its
// centre at x = 1.95 and slides across the seams between the pieces.
TEST_P(WallSlideTest, SlidesAlongTheWallAtItsSpeedAlongItWithoutEnteringIt) {
    Wall(2.5f, 3);
    CharacterController* cc = Character({1.9f, 0, -9});
    // The wall runs along Z, so the sine of the angle is the part pressed into it and the cosine
    // the part along it. At 30 degrees a step of 0.1 is 0.05 into the wall and 0.087 along it.
    const float a = GetParam().degrees * kDegToRad;
    const Vec3 step = Vec3(std::sin(a), 0, std::cos(a)) * 0.1f;

    int touchedAt = -1;
    float zAtTouch = 0;
    // It starts 0.05 short of its resting place. At 0.5 degrees a step closes only about 0.0009 of
    // that, so the first touch takes some 57 frames, well inside the 400.
    for (int frame = 0; frame < 400 && touchedAt < 0; ++frame) {
        cc->Move(step);
        if (!Hits(cc).hits.empty()) touchedAt = frame, zAtTouch = Feet(cc).z;
    }
    ASSERT_GE(touchedAt, 0) << "never reached the wall";
    // It keeps its skin off the wall, less at most the 2 mm by which sweeps stop short.
    constexpr float kNearest = 1.95f + 0.002f + 1e-5f;
    EXPECT_GE(Feet(cc).x, 1.95f - 1e-4f);
    EXPECT_LE(Feet(cc).x, kNearest);
    const auto& first = Hits(cc).hits.front();
    EXPECT_EQ(first.name, "Wall");
    EXPECT_NEAR(first.point.x, 2.5f, 1e-4f);
    EXPECT_NEAR(glm::length(first.normal - Vec3(-1, 0, 0)), 0, 1e-5f);

    constexpr int kFrames = 100;
    int touching = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        // Counts the frames in which the side flag is set, one at most per frame.
        touching += Any(cc->Move(step) & CollisionFlags::Sides);
        ASSERT_LE(Feet(cc).x, kNearest) << "entered the wall at frame " << frame;
        ASSERT_GE(Feet(cc).x, 1.95f - 2e-3f) << "drifted off the wall at frame " << frame;
    }
    // Pressed against the wall (a grazing motion may take a frame to close the last millimetre)...
    EXPECT_GE(touching, kFrames * 9 / 10);
    // ...it keeps the whole of its motion's component along the wall: no sticking.
    EXPECT_NEAR(Feet(cc).z - zAtTouch, kFrames * step.z, 1e-3f + kFrames * step.z * 1e-3f);
}

// The outer wall of a road's bend: short straight boxes three degrees apart round a circle of radius 8.1,
// the capsule on the floor inside it, running round and pushed into it as a thumb holds it there. It
// slides on round the whole bend and never stands still against a joint or a face it is sliding along.
TEST_F(ControllerTest, RunsRoundACurvedWallOfPiecesWhilePushedIntoIt) {
    Box("Floor", {0, -0.5f, 0}, {30, 1, 30});
    constexpr float kRadius = 8.1f, kThick = 0.5f;
    constexpr int kPieces = 30;
    for (int i = 0; i < kPieces; ++i) {
        // Each piece is a chord between two points on the circle through the middle of the wall,
        // at 8.1 + 0.25 = 8.35. Three degrees apart, they lie about 0.44 from each other.
        const float a0 = glm::radians(90.0f * i / kPieces), a1 = glm::radians(90.0f * (i + 1) / kPieces);
        const float r = kRadius + kThick / 2;
        const Vec2 p0(r * std::cos(a0), r * std::sin(a0)), p1(r * std::cos(a1), r * std::sin(a1));
        // The 0.3 added to the chord's length makes neighbours overlap, so no gap opens at the
        // outside of a joint.
        SceneObject* piece = Box("Outer" + std::to_string(i), {(p0.x + p1.x) / 2, 1, (p0.y + p1.y) / 2},
                                 {kThick, 2, glm::length(p1 - p0) + kThick * 0.6f});
        // The box's long side is its local Z; this yaw lays it along the chord.
        piece->GetTransform().SetEulerAngles({0, glm::degrees(std::atan2(p1.x - p0.x, p1.y - p0.y)), 0});
    }
    CharacterController* cc = Character({kRadius - 0.6f, 0, 0.2f}, 0.3f, 1.8f, 0.02f);
    int stuck = 0;
    float angle = 0;
    // At full speed the 85 degrees take about 140 frames, so 400 leaves room for slow stretches,
    // which the stuck count then reports.
    for (int frame = 0; frame < 400 && angle < 85; ++frame) {
        const Vec3 at = Feet(cc);
        const Vec3 out = glm::normalize(Vec3(at.x, 0, at.z));
        const Vec3 along(-out.z, 0, out.x);  // round the bend
        // Both directions are worked out anew from the present position, so the push stays square
        // to the bend all the way round. Per second it is 5 along, 4 outward and 10 down.
        cc->Move((along * 5.0f + out * 4.0f) / 60.0f + Vec3(0, -10.0f / 60, 0));
        const Vec3 now = Feet(cc);
        // Progress is measured along the bend; less than half of the wanted 5/60, about 0.042,
        // counts as stuck.
        if (glm::dot(now - at, along) < 0.5f * 5 / 60) ++stuck;
        // The bound leaves out the skin of 0.02: the capsule may use that up, but its radius of
        // 0.3 may not enter the wall.
        ASSERT_LT(glm::length(Vec2(now.x, now.z)), kRadius - 0.3f + 1e-3f) << "went into the wall at frame " << frame;
        angle = glm::degrees(std::atan2(now.z, now.x));
    }
    EXPECT_GE(angle, 85) << "did not get round the bend";
    EXPECT_EQ(stuck, 0) << "frames it stood still or crawled against the wall";
}

// Test names cannot hold a dot, so the angle is written in tenths of a degree: 45 becomes deg450
// and 0.5 becomes deg5.
INSTANTIATE_TEST_SUITE_P(Angles, WallSlideTest,
                         ::testing::Values(WallCase{45}, WallCase{30}, WallCase{10}, WallCase{2}, WallCase{0.5f}),
                         [](const auto& info) { return "deg" + std::to_string(int(info.param.degrees * 10)); });

TEST_F(ControllerTest, StopsHeadOnAtAWallAndStaysThere) {
    Box("Wall", {3, 1, 0}, {1, 4, 10});
    CharacterController* cc = Character({0, 0, 0});
    // The 60 moves ask for 6 units but the face at 2.5 allows 1.95, so about two thirds of them
    // press against the wall.
    for (int frame = 0; frame < 60; ++frame) cc->Move({0.1f, 0, 0});
    EXPECT_NEAR(Feet(cc).x, 1.95f, 1e-4f);
    EXPECT_NEAR(Feet(cc).z, 0, 1e-5f);
    EXPECT_NEAR(Feet(cc).y, 0, 1e-6f);
    ASSERT_FALSE(Hits(cc).hits.empty());
    for (const auto& h : Hits(cc).hits) {
        EXPECT_NEAR(glm::length(h.normal - Vec3(-1, 0, 0)), 0, 1e-5f);
        // The reported direction is the motion asked for, also on the frames where the capsule no
        // longer gets anywhere.
        EXPECT_NEAR(glm::length(h.moveDirection - Vec3(1, 0, 0)), 0, 1e-6f);
    }
    EXPECT_EQ(cc->Flags(), CollisionFlags::Sides);
    // There is no floor in this scene; a touch at the side must not count as ground.
    EXPECT_FALSE(cc->IsGrounded());
}

TEST_F(ControllerTest, ShallowWallSlideOnTheGroundKeepsHeightAndSpeed) {
    Floor(3);
    Wall(2.5f, 4);
    CharacterController* cc = Character({1.9f, 0.05f, 1});
    const float a = 3 * kDegToRad;
    // At 3 degrees the run gains about 0.0044 a frame toward the wall, so the gap of 0.05 closes
    // after some 12 frames and the rest are spent sliding.
    const Vec3 run = Vec3(std::sin(a), 0, std::cos(a)) * (5.0f / 60.0f);
    for (int frame = 0; frame < 300; ++frame) {
        const float z = Feet(cc).z;
        cc->Move(run + Vec3(0, -10.0f / 60.0f, 0));
        ASSERT_NEAR(Feet(cc).y, 0.05f, 1e-4f) << "frame " << frame;
        // Checked frame by frame, since a total over 300 frames could hide a single frame caught
        // on a seam.
        ASSERT_GT(Feet(cc).z - z, run.z * 0.99f) << "stuck at frame " << frame;
        ASSERT_LE(Feet(cc).x, 1.95f + 1e-4f);
        ASSERT_TRUE(cc->IsGrounded());
    }
}

// ---- corners -----------------------------------------------------------------------------------------

TEST_F(ControllerTest, SquareCornerStopsItInTheCornerWithoutSlippingOrHammering) {
    Box("WallX", {3, 1, -2}, {1, 4, 10});  // face x = 2.5, ends at z = 3
    Box("WallZ", {-2, 1, 3}, {10, 4, 1});  // face z = 2.5, ends at x = 3
    CharacterController* cc = Character({0, 0, 0});
    std::vector<Vec3> last;
    for (int frame = 0; frame < 200; ++frame) {
        cc->Move({0.1f, 0, 0.1f});
        // The corner is reached after about 20 frames. Only the last 50 positions are kept, so
        // that the settling does not count as moving about.
        if (frame >= 150) last.push_back(Feet(cc));
    }
    EXPECT_NEAR(Feet(cc).x, 1.95f, 2e-3f);
    EXPECT_NEAR(Feet(cc).z, 1.95f, 2e-3f);
    for (const Vec3& p : last) {
        EXPECT_LE(p.x, 1.95f + 1e-4f);
        EXPECT_LE(p.z, 1.95f + 1e-4f);
        EXPECT_LT(glm::length(p - last.front()), 1e-3f) << "moves about in the corner";
    }
}

TEST_F(ControllerTest, NarrowWedgeHoldsItOutsideBothWallsAndReportsEachOncePerMove) {
    // Two walls meeting at 40 degrees at (0, 0, 8), opening toward the character.
    const Vec3 apex{0, 1, 8};
    for (float side : {-1.0f, 1.0f}) {
        SceneObject* wall = Box(side < 0 ? "Left" : "Right", {0, 1, 0}, {1, 4, 12});
        Transform& t = wall->GetTransform();
        // The rotation must be set before Right() and Forward() are read below, because the wall
        // is placed along its own turned axes.
        t.SetEulerAngles({0, -side * 20.0f, 0});
        const Vec3 inward = t.Right() * -side;  // from the wall's centre to its inner face
        // Going back half the length (6) and outward half the thickness (0.5) puts the front end
        // of the inner face exactly on the apex.
        t.SetPosition(apex - t.Forward() * 6.0f - inward * 0.5f);
    }
    CharacterController* cc = Character({0.3f, 0, 0});
    std::vector<float> zs;
    for (int frame = 0; frame < 300; ++frame) {
        // Cleared before each move, so the counts below cover that move alone.
        Hits(cc).hits.clear();
        cc->Move({0, 0, 0.15f});
        zs.push_back(Feet(cc).z);
        const auto names = Hits(cc).Names();
        ASSERT_LE(std::count(names.begin(), names.end(), "Left"), 1) << "frame " << frame;
        ASSERT_LE(std::count(names.begin(), names.end(), "Right"), 1) << "frame " << frame;
    }
    // It stops where the gap closes to its width with the skin, centred, and never passes the apex.
    EXPECT_NEAR(Feet(cc).z, 8.0f - 0.55f / std::sin(20 * kDegToRad), 0.02f);
    EXPECT_NEAR(Feet(cc).x, 0, 0.02f);
    for (size_t i = 250; i < zs.size(); ++i) EXPECT_NEAR(zs[i], zs[249], 1e-3f) << "moves about in the wedge";
}

// ---- touches -----------------------------------------------------------------------------------------

TEST_F(ControllerTest, ReportsTheCollidersTouchedInOneMoveInOrderOnceEach) {
    Box("A", {2, 1, 0}, {1, 4, 20});   // face x = 1.5
    Box("B", {0, 1, 3}, {20, 4, 1});   // face z = 2.5
    Trigger("Volume", {0.8f, 1, 0.8f}, {0.5f, 4, 0.5f});
    Box("Beyond", {0, 1, 8}, {20, 4, 1});
    CharacterController* cc = Character({0, 0, 0});

    // One long diagonal move: it meets A at x = 0.95, slides on along Z and meets B at z = 1.95.
    // The trigger lies right on the diagonal and must not show up, and B keeps the capsule from
    // Beyond.
    cc->Move({4, 0, 4});

    const HitLog& log = Hits(cc);
    ASSERT_EQ(log.Names(), (std::vector<std::string>{"A", "B"}));
    EXPECT_NEAR(log.hits[0].point.x, 1.5f, 1e-4f);
    EXPECT_NEAR(glm::length(log.hits[0].normal - Vec3(-1, 0, 0)), 0, 1e-5f);
    EXPECT_NEAR(glm::length(log.hits[0].moveDirection - glm::normalize(Vec3(1, 0, 1))), 0, 1e-5f);
    // The length is what was travelled up to the touch, 0.95 on each axis or 1.34 in all, not the
    // length asked for.
    EXPECT_NEAR(log.hits[0].moveLength, 0.95f * std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(log.hits[1].point.z, 2.5f, 1e-4f);
    EXPECT_NEAR(glm::length(log.hits[1].normal - Vec3(0, 0, -1)), 0, 1e-5f);
    // The second touch reports the direction of the slide, not the diagonal the caller passed in.
    EXPECT_NEAR(glm::length(log.hits[1].moveDirection - Vec3(0, 0, 1)), 0, 1e-3f);
    EXPECT_NEAR(Feet(cc).x, 0.95f, 1e-3f);
    EXPECT_NEAR(Feet(cc).z, 1.95f, 1e-3f);
}

TEST_F(ControllerTest, TriggersNeverBlockNorTouch) {
    Trigger("Volume", {2, 1, 0}, {1, 4, 4});
    CharacterController* cc = Character({0, 0, 0});
    cc->Move({5, 0, 0});
    // The volume spans x from 1.5 to 2.5, across the path, yet the full 5 units are covered.
    EXPECT_NEAR(Feet(cc).x, 5, 1e-5f);
    EXPECT_TRUE(Hits(cc).hits.empty());
}

TEST_F(ControllerTest, TouchesAColliderMovedByCodeWhereItIsNow) {
    SceneObject* box = Box("Box", {0, 1, 50}, {2, 4, 1});
    CharacterController* cc = Character({0, 0, 0});
    // A first move with the box still far away, so that a pose remembered from it would be out of
    // date for the second one.
    cc->Move({0, 0, 1});
    box->GetTransform().SetPosition({0, 1, 3});  // no frame in between
    cc->Move({0, 0, 5});
    EXPECT_NEAR(Feet(cc).z, 3 - 0.5f - 0.55f, 1e-4f);
    EXPECT_EQ(Hits(cc).Names(), std::vector<std::string>{"Box"});
}

TEST_F(ControllerTest, IgnoresCollidersOnItsOwnObjectAndBelow) {
    CharacterController* cc = Character({0, 0, 0});
    // As a child of the character the box moves along with it. Its near face is 0.5 ahead, inside
    // the 0.55 the capsule keeps clear, so it would block at once if it counted.
    Box("Shield", {0, 1, 0.6f}, {1, 1, 0.2f}, &cc->Owner());
    cc->Move({0, 0, 3});
    EXPECT_NEAR(Feet(cc).z, 3, 1e-5f);
    EXPECT_TRUE(Hits(cc).hits.empty());
}

// ---- handlers that destroy or move things ------------------------------------------------------------

TEST_F(ControllerTest, AHandlerDestroyingTheTouchedObjectLetsTheMoveGoOn) {
    SceneObject* board = Box("Board", {2, 1, 0}, {0.2f, 4, 4});
    Box("Later", {4, 1, 0}, {0.2f, 4, 4});
    CharacterController* cc = Character({0, 0, 0});
    Hits(cc).onHit = [&](const ControllerColliderHit& hit) {
        if (hit.gameObject->Name() == "Board") world.DestroyNow(hit.gameObject);
    };
    // The handler frees the board during the move, so the raw pointer cannot be asked afterwards;
    // the Ref can.
    Ref<SceneObject> boardRef(board);
    // Board is met at x = 1.35. Once it is gone the rest of the 6 units is still travelled, up to
    // Later at 3.35.
    cc->Move({6, 0, 0});
    EXPECT_FALSE(boardRef);
    EXPECT_EQ(Hits(cc).Names(), (std::vector<std::string>{"Board", "Later"}));
    EXPECT_NEAR(Feet(cc).x, 4 - 0.1f - 0.55f, 1e-4f);
}

TEST_F(ControllerTest, AHandlerDestroyingAColliderNotYetTouchedKeepsItFromBeingReported) {
    Box("First", {2, 1, 0}, {0.2f, 4, 4});
    SceneObject* second = Box("Second", {0, 1, 3}, {20, 4, 1});
    CharacterController* cc = Character({0, 0, 0});
    Ref<SceneObject> secondRef(second);
    // Runs on the touch with First, before the slide along it has got to Second. The Ref makes a
    // further call find nothing left to destroy.
    Hits(cc).onHit = [&](const ControllerColliderHit&) {
        if (SceneObject* s = secondRef.Get()) world.DestroyNow(s);
    };
    cc->Move({4, 0, 4});
    EXPECT_EQ(Hits(cc).Names(), std::vector<std::string>{"First"});
    // Second would have stopped the slide at z = 1.95.
    EXPECT_GT(Feet(cc).z, 3.5f);  // nothing stops it along the first wall any more
}

TEST_F(ControllerTest, AHandlerDestroyingTheMoverEndsTheMoveSafely) {
    Box("Wall", {2, 1, 0}, {0.2f, 4, 4});
    Box("Other", {0, 1, 3}, {20, 4, 1});  // the slide would touch it next
    CharacterController* cc = Character({0, 0, 0});
    Ref<SceneObject> alive(&cc->Owner());
    int calls = 0;
    Hits(cc).onHit = [&](const ControllerColliderHit& hit) {
        ++calls;
        world.DestroyNow(&hit.controller->Owner());  // outside a frame: freed at once
    };
    // cc dangles once this returns, so the checks below use only the Ref, the counter and the
    // returned flags.
    const CollisionFlags flags = cc->Move({4, 0, 4});
    EXPECT_FALSE(alive);
    EXPECT_EQ(calls, 1);
    // The touch made before the mover went is still in the result.
    EXPECT_EQ(flags, CollisionFlags::Sides);
}

// Moves its controller in Update, as the game does, so a destroyed controller's memory lasts the frame.
class Mover : public Component {
    MP_COMPONENT(Mover)
public:
    Vec3 step{0};
    void Update() override {
        if (auto* cc = GetComponent<CharacterController>()) cc->Move(step);
    }
};

TEST_F(ControllerTest, MoveOnAControllerDestroyedOrDeactivatedDuringItsMoveDoesNothing) {
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
        SceneObject* wall = Box("Wall", {2, 1, 0}, {0.2f, 4, 4});
        CharacterController* cc = Character({0, 0, 0});
        cc->Owner().AddComponent<Mover>()->step = {4, 0, 0};
        Ref<SceneObject> character(&cc->Owner());
        // Starts as a value the inner Move must not return, so None proves that the call took
        // place and did nothing.
        CollisionFlags again = CollisionFlags::Sides;
        Vec3 whereStopped{0};
        Hits(cc).onHit = [&](const ControllerColliderHit& hit) {
            CharacterController* self = hit.controller;
            whereStopped = self->GetTransform().Position();
            if (destroy)
                world.DestroyNow(&self->Owner());
            else
                self->Owner().SetActive(false);
            // A Move from inside the handler of the outer Move, on a controller that has just been
            // destroyed or switched off. It must return None and leave the position alone.
            again = self->Move({-5, 0, 0});
            EXPECT_EQ(self->GetTransform().Position(), whereStopped);
        };
        // Runs Mover::Update, and with it the outer Move and its handler, inside a frame.
        world.Step(kDt);
        EXPECT_EQ(again, CollisionFlags::None);
        EXPECT_NEAR(whereStopped.x, 2 - 0.1f - 0.55f, 1e-4f);
        EXPECT_EQ(bool(character), !destroy);
        // Only the deactivated character is still there to be asked; after a destruction cc must
        // not be used.
        if (character) {
            EXPECT_EQ(Feet(cc), whereStopped);  // the interrupted move went no further
            world.DestroyNow(character.Get());
        }
        // Both passes build a wall in the same place, so the first one has to go.
        world.DestroyNow(wall);
    }
}

TEST_F(ControllerTest, AHandlerThatMovesTheMoverStopsTheMoveWhereTheHandlerPutIt) {
    Box("Wall", {2, 1, 0}, {0.2f, 4, 4});
    CharacterController* cc = Character({0, 0, 0});
    Hits(cc).onHit = [&](const ControllerColliderHit& hit) { hit.controller->GetTransform().SetPosition({-10, 0, 0}); };
    cc->Move({4, 0, 4});
    // Exact equality: had the rest of the move been carried on from the new place, z would no
    // longer be 0.
    EXPECT_EQ(Feet(cc), Vec3(-10, 0, 0));
}

TEST_F(ControllerTest, MoveDoesNothingWhileInactiveOrDisabled) {
    Box("Wall", {2, 1, 0}, {0.2f, 4, 4});
    CharacterController* cc = Character({0, 0, 0});
    cc->Owner().SetActive(false);
    EXPECT_EQ(cc->Move({4, 0, 0}), CollisionFlags::None);
    EXPECT_EQ(Feet(cc), Vec3(0));
    cc->Owner().SetActive(true);
    cc->SetEnabled(false);
    EXPECT_EQ(cc->Move({4, 0, 0}), CollisionFlags::None);
    EXPECT_EQ(Feet(cc), Vec3(0));
    cc->SetEnabled(true);
    EXPECT_EQ(cc->Move({4, 0, 0}), CollisionFlags::Sides);
    // A single entry for three moves: the two made while switched off reported no touch.
    EXPECT_TRUE(Hits(cc).Names() == std::vector<std::string>{"Wall"});
}

// ---- ground ------------------------------------------------------------------------------------------

TEST_F(ControllerTest, RunningOverManyFloorPiecesKeepsItsHeightForAThousandFrames) {
    Floor(8);  // seams every 18 units
    CharacterController* cc = Character({0, 0.5f, 1});
    const Vec3 perFrame{0, -10.0f / 60.0f, 5.0f / 60.0f};
    // The fall from 0.5 to the resting height takes about three frames; the rest of the 20 let it
    // settle before the height is taken as the reference.
    for (int frame = 0; frame < 20; ++frame) cc->Move(perFrame);
    ASSERT_TRUE(cc->IsGrounded());
    const float height = Feet(cc).y;
    EXPECT_NEAR(height, 0.05f, 1e-3f);  // the skin's width above the floor
    for (int frame = 0; frame < 1000; ++frame) {
        const float z = Feet(cc).z;
        const CollisionFlags flags = cc->Move(perFrame);
        ASSERT_NEAR(Feet(cc).y, height, 1e-4f) << "frame " << frame;
        ASSERT_NEAR(Feet(cc).z - z, perFrame.z, 1e-5f) << "frame " << frame;
        // The flags must equal Below exactly, so a seam that registers as a side touch fails even
        // when it does not slow the run.
        ASSERT_EQ(flags, CollisionFlags::Below) << "frame " << frame;
        ASSERT_TRUE(cc->IsGrounded());
    }
    // 1000 frames at 5/60 are about 83 units, which stays on the eight pieces of 18 (144) and
    // passes the seam at 72.
    EXPECT_GT(Feet(cc).z, 18 * 4);  // crossed several seams
}

TEST_F(ControllerTest, StandingStillUnderGravityNeitherSinksNorBounces) {
    Floor(1);
    CharacterController* cc = Character({0, 2, 5});
    for (int frame = 0; frame < 60; ++frame) cc->Move({0, -10.0f / 60.0f, 0});
    const Vec3 rest = Feet(cc);
    EXPECT_NEAR(rest.y, 0.05f, 1e-4f);
    for (int frame = 0; frame < 1000; ++frame) {
        cc->Move({0, -10.0f / 60.0f, 0});
        // No tolerance here: a tiny drift each frame would add up over a long stand.
        ASSERT_EQ(Feet(cc), rest) << "frame " << frame;
    }
    // Velocity follows from the distance really covered, so the downward motion asked for does not
    // show while the floor holds the capsule.
    EXPECT_NEAR(cc->Velocity().y, 0, 1e-6f);
}

TEST_F(ControllerTest, FallsUntilItLandsAndReportsTheFloorBelow) {
    Floor(1);
    CharacterController* cc = Character({0, 3, 5});
    EXPECT_EQ(cc->Move({0, -1, 0}), CollisionFlags::None);
    EXPECT_FALSE(cc->IsGrounded());
    // No frame runs in this test, so the time step that Velocity divides by is set by hand.
    world.Time().deltaTime = 0.5f;
    EXPECT_EQ(cc->Move({0, -5, 0}), CollisionFlags::Below);
    EXPECT_TRUE(cc->IsGrounded());
    EXPECT_NEAR(Feet(cc).y, 0.05f, 1e-4f);
    // From 2 down to 0.05 in half a second is -3.9, not the -10 that the motion of 5 asked for.
    EXPECT_NEAR(cc->Velocity().y, (0.05f - 2) / 0.5f, 1e-3f);
    EXPECT_EQ(Hits(cc).Names(), std::vector<std::string>{"Floor0"});
    EXPECT_NEAR(glm::length(Hits(cc).hits[0].normal - Vec3(0, 1, 0)), 0, 1e-6f);
}

// ---- radius ------------------------------------------------------------------------------------------

class RadiusTest : public PhysicsFixture, public ::testing::TestWithParam<float> {};

TEST_P(RadiusTest, ABiggerRadiusTouchesTheWallEarlier) {
    Box("Wall", {3.5f, 1, 0}, {1, 4, 10});  // face x = 3
    CharacterController* cc = Character({0, 0, 0}, 0.3f);
    // Changed after the character was made with 0.3, so the sweep has to use the new radius and
    // not the first one.
    cc->SetRadius(GetParam());
    int touchedAt = -1;
    for (int frame = 0; frame < 400 && touchedAt < 0; ++frame)
        if (Any(cc->Move({0.01f, 0, 0}))) touchedAt = frame;
    ASSERT_GE(touchedAt, 0);
    EXPECT_NEAR(Feet(cc).x, 3 - GetParam() - 0.05f, 1e-4f);
    // The touch comes on the frame the skin reaches the wall, at 1 cm a frame.
    EXPECT_NEAR(touchedAt, (3 - GetParam() - 0.05f) / 0.01f - 1, 1.01f);
}

INSTANTIATE_TEST_SUITE_P(Sizes, RadiusTest, ::testing::Values(0.24f, 0.3f, 0.6f, 0.9f),
                         [](const auto& info) { return "r" + std::to_string(int(info.param * 100)); });

TEST_F(ControllerTest, GrowingBesideAWallPushesItOutAndReportsTheTouch) {
    Box("Wall", {3.5f, 1, 0}, {1, 4, 10});
    CharacterController* cc = Character({0, 0, 0}, 0.3f);
    for (int frame = 0; frame < 400; ++frame) cc->Move({0.01f, 0, 0});
    ASSERT_NEAR(Feet(cc).x, 3 - 0.3f - 0.05f, 1e-4f);
    Hits(cc).hits.clear();
    cc->SetRadius(0.6f);
    // The capsule stands at 2.65 and now reaches to 3.25, past the face at 3. A move of zero
    // length must still push it back to 2.35 and report the wall.
    cc->Move({0, 0, 0});
    EXPECT_NEAR(Feet(cc).x, 3 - 0.6f - 0.05f, 1e-4f);
    ASSERT_EQ(Hits(cc).Names(), std::vector<std::string>{"Wall"});
    EXPECT_NEAR(glm::length(Hits(cc).hits[0].normal - Vec3(-1, 0, 0)), 0, 1e-4f);
}

TEST_F(ControllerTest, RadiusFollowsTheObjectsScale) {
    Box("Wall", {3.5f, 1, 0}, {1, 4, 10});
    CharacterController* cc = Character({0, 0, 0}, 0.3f);
    cc->GetTransform().SetLocalScale({2, 1, 2});
    for (int frame = 0; frame < 400; ++frame) cc->Move({0.01f, 0, 0});
    // Scaling by 2 makes the radius 0.6, while the skin stays 0.05: it rests at 2.35, as with an
    // unscaled radius of 0.6.
    EXPECT_NEAR(Feet(cc).x, 3 - 0.6f - 0.05f, 1e-4f);
}

// ---- steps and slopes --------------------------------------------------------------------------------

struct StepCase {
    // The cases climb up to 0.28 and are refused from 0.45, so the controller's step offset has to
    // lie between the two.
    float height;
    bool climbs;
};

class StepTest : public PhysicsFixture, public ::testing::TestWithParam<StepCase> {};

TEST_P(StepTest, ClimbsLedgesUpToTheStepOffset) {
    Floor(1);
    // Centred at half its height, the box stands on y = 0 and its top is at the height under test.
    Box("Ledge", {0, GetParam().height / 2, 8}, {10, GetParam().height, 4});  // front face z = 6
    CharacterController* cc = Character({0, 0.05f, 3});
    // The 60 frames ask for 5 units, from z = 3 to 8, which ends on top of the ledge when nothing
    // stops it.
    for (int frame = 0; frame < 60; ++frame) cc->Move({0, -10.0f / 60.0f, 5.0f / 60.0f});
    if (GetParam().climbs) {
        EXPECT_GT(Feet(cc).z, 6.5f);
        EXPECT_NEAR(Feet(cc).y, GetParam().height + 0.05f, 1e-3f);
        EXPECT_TRUE(cc->IsGrounded());
    } else {
        EXPECT_LT(Feet(cc).z, 6 - 0.5f);
        // The lower bound shows that it did get to the ledge and was not held up earlier.
        EXPECT_GT(Feet(cc).z, 5.3f);
        EXPECT_NEAR(Feet(cc).y, 0.05f, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Heights, StepTest,
                         ::testing::Values(StepCase{0.05f, true}, StepCase{0.2f, true}, StepCase{0.28f, true},
                                           StepCase{0.45f, false}, StepCase{1.5f, false}),
                         [](const auto& info) { return "h" + std::to_string(int(info.param.height * 100)); });

TEST_F(ControllerTest, PressedAgainstALedgeTooHighToClimbItHoldsStill) {
    // Falling fast it meets the floor first in each move, falling slowly the ledge's edge first.
    for (float fall : {10.0f, 1.0f}) {
        SCOPED_TRACE(fall);
        Floor(1);
        Box("Ledge", {0, 0.225f, 8}, {10, 0.45f, 4});  // its edge meets the capsule's lower cap
        CharacterController* cc = Character({0, 0.05f, 4});
        const Vec3 perFrame{0, -fall / 60.0f, 5.0f / 60.0f};
        for (int frame = 0; frame < 40; ++frame) cc->Move(perFrame);
        const Vec3 held = Feet(cc);
        EXPECT_GT(held.z, 5.3f);
        for (int frame = 0; frame < 60; ++frame) {
            cc->Move(perFrame);
            // Compared with the first held position, not with the frame before, so a slow creep is
            // caught as well.
            ASSERT_LT(glm::length(Feet(cc) - held), 1e-4f) << "frame " << frame;
        }
        // The second pass builds objects with the same names in the same places; leftovers would
        // stand in its way and be found by Find.
        for (SceneObject* o : {world.Find("Floor0"), world.Find("Ledge"), &cc->Owner()}) world.DestroyNow(o);
    }
}

struct SlopeCase {
    // Tilt from the horizontal. The cases stand at 40 and slide at 55, so the controller's slope
    // limit has to lie between them.
    float degrees;
    bool walkable;
};

class SlopeTest : public PhysicsFixture, public ::testing::TestWithParam<SlopeCase> {};

TEST_P(SlopeTest, StandsOnWalkableSlopesAndSlidesOffSteepOnes) {
    SceneObject* ramp = Box("Ramp", {0, 0, 0}, {10, 1, 20});
    ramp->GetTransform().SetEulerAngles({-GetParam().degrees, 0, 0});  // rises toward +Z
    CharacterController* cc = Character({0, 6, 0});
    // Ten units of fall in all, from a height of 6, which is enough to land at each of the angles.
    for (int frame = 0; frame < 60; ++frame) cc->Move({0, -10.0f / 60.0f, 0});
    // Holds for the steep slopes too: IsGrounded tells that there is something below, not that the
    // capsule can stand there.
    ASSERT_TRUE(cc->IsGrounded());
    const Vec3 landed = Feet(cc);
    for (int frame = 0; frame < 120; ++frame) cc->Move({0, -10.0f / 60.0f, 0});
    if (GetParam().walkable) {
        EXPECT_LT(glm::length(Feet(cc) - landed), 1e-4f) << "slid down a walkable slope";
        EXPECT_TRUE(cc->IsGrounded());
    } else {
        // The ramp rises toward +Z, so sliding off means a falling z.
        EXPECT_LT(Feet(cc).z, landed.z - 1) << "stuck on a slope too steep to stand on";
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, SlopeTest,
                         ::testing::Values(SlopeCase{10, true}, SlopeCase{30, true}, SlopeCase{40, true},
                                           SlopeCase{55, false}, SlopeCase{70, false}),
                         [](const auto& info) { return "deg" + std::to_string(int(info.param.degrees)); });

TEST_F(ControllerTest, CannotWalkUpASlopeTooSteepToStandOn) {
    Floor(1);
    SceneObject* ramp = Box("Ramp", {0, 0, 12}, {10, 1, 12});
    ramp->GetTransform().SetEulerAngles({-60, 0, 0});
    CharacterController* cc = Character({0, 0.05f, 2});
    float highest = 0;
    for (int frame = 0; frame < 240; ++frame) {
        cc->Move({0, -10.0f / 60.0f, 5.0f / 60.0f});
        // The highest point is kept, not the last one, since a capsule that climbs and then slides
        // back would end low again.
        highest = std::max(highest, Feet(cc).y);
    }
    EXPECT_LT(highest, 0.4f);
}

TEST_F(ControllerTest, WalksUpAWalkableRamp) {
    Floor(1);
    SceneObject* ramp = Box("Ramp", {0, 0, 10}, {10, 1, 8});
    ramp->GetTransform().SetEulerAngles({-20, 0, 0});
    CharacterController* cc = Character({0, 0.05f, 2});
    for (int frame = 0; frame < 120; ++frame) cc->Move({0, -10.0f / 60.0f, 5.0f / 60.0f});
    // The ramp's top face is only about 0.53 high at its middle, so feet above 1 mean that the
    // upper half was climbed as well.
    EXPECT_GT(Feet(cc).y, 1.0f);
    EXPECT_GT(Feet(cc).z, 9.0f);
}

} // namespace
} // namespace mp::test
