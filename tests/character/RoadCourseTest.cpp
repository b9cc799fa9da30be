// The runner on the real roads: held at a wall or in the middle through a straight and a turn either way
// it never stops, turns as one curve and stays in the middle of the screen (from the dump, through the
// real camera); released against the outer wall of a left turn it runs on; the camera does not jump when
// a run starts; the distance bar is full when the road is done.
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "engine/render/Camera.h"
#include "engine/runner/Script.h"
#include "engine/ui/Slider.h"
#include "game/MyGameLogic.h"
#include "level/MyGameStage.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mp::test {
namespace {

using Sets = std::vector<std::pair<std::string, std::string>>;

Vec3 Read(const nlohmann::json& v) { return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()}; }

// Degrees, unwrapped against the previous value.
float Unwrap(float previous, float now) {
    while (now - previous > 180) now -= 360;
    while (now - previous < -180) now += 360;
    return now;
}

enum class Hold { LeftWall, Middle, RightWall, RightWallThenLetGo };

struct Course {
    const char* name;
    int stage;  // 2: a straight and a right turn; 3: a straight and a left turn
    int turn;   // +1 right, -1 left
    Hold hold;
    Vec2 screen{540, 960};
};
constexpr Vec2 kTallPhone{1080, 2340};

class RoadCourseTest : public ::testing::TestWithParam<Course> {};

constexpr float kWaver = 0.5f;  // degrees a frame

TEST_P(RoadCourseTest, NeverStopsTurnsAsOneCurveAndStaysInTheMiddleOfTheScreen) {
    const Course& c = GetParam();
    GameWorld g(Sets{{"MyGameLogic.editorMode", "true"}, {"MyGameLogic.editorStage", std::to_string(c.stage)}}, {}, {}, {}, c.screen);
    g.Frame();
    g.Press("startBtn");
    auto* runner = MyCharacterControl::Instance();
    ASSERT_TRUE(runner->m_bStart);
    World& world = *g.world;
    const Camera& camera = *Camera::Main(world);
    // A wall is held by dragging on toward it (lifting at the screen's edge and touching again in the
    // middle, as a thumb does); the middle by a finger that stays put.
    const float push = c.hold == Hold::LeftWall ? -0.004f : c.hold == Hold::Middle ? 0.0f : 0.004f;
    float finger = 0.5f;
    g.PointerDown({finger, 0.5f});
    bool fingerDown = true, inTurn = false, turnPassed = false;
    const Vec3 start = runner->GetTransform().Position();
    Vec3 last = start;
    float yaw = 0, camYaw = 0, worstCamStep = 0;
    Vec3 lastCam = camera.GetTransform().Position(), lastCamStep(0);
    float worstCamJerk = 0;
    int frames = 0, stalls = 0, turnedBack = 0, outOfMiddle = 0, edgesOut = 0;
    float leftmost = 1, rightmost = 0;
    while (!runner->m_bEndRoad && frames < 60 * 60) {
        if (fingerDown && push != 0) {
            finger += push;
            if (finger < 0.05f || finger > 0.95f) {
                g.PointerUp();
                fingerDown = false;
            } else {
                g.PointerMove({finger, 0.5f});
            }
        } else if (!fingerDown && !(c.hold == Hold::RightWallThenLetGo && (inTurn || turnPassed))) {
            finger = 0.5f;
            g.PointerDown({finger, 0.5f});
            fingerDown = true;
        }
        g.Frame();
        ++frames;
        ASSERT_TRUE(runner->m_bStart) << "the run ended at frame " << frames;
        if (runner->m_bEndRoad) break;  // the camera turns to the finish from here
        // Read back through the dump, as a tool outside the game would.
        const nlohmann::json dump = MakeDump(world);
        const Vec3 p = Read(dump["character"]["position"]);
        const Vec3 cam = Read(dump["camera"]["position"]);
        ASSERT_LT(glm::length(cam - camera.GetTransform().Position()), 1e-4f) << "the dump's camera is the camera";
        const float yawNow = dump["character"]["yaw"].get<float>();

        // Inside the turn piece, whose origin is at its near end; let go there when the case says so.
        const SceneObject* turnPiece = MyGameStage::Instance()->m_listRoads[2].Get();
        const Vec3 local = glm::inverse(turnPiece->GetTransform().Rotation()) * (p - turnPiece->GetTransform().Position());
        const bool nowInTurn = local.z > 0 && local.z < 8.1f && std::abs(local.x) < 8.1f;
        if (nowInTurn && c.hold == Hold::RightWallThenLetGo && fingerDown) {
            g.PointerUp();
            fingerDown = false;
        }
        if (inTurn && !nowInTurn) turnPassed = true;
        inTurn = nowInTurn;

        if (glm::length(Vec2(p.x - last.x, p.z - last.z)) < 0.5f * runner->m_runSpeed / 60) ++stalls;
        last = p;
        // Heading and camera only ever turn the way of the turn (a runner pressed against the outer wall of
        // pieces may waver by a few tenths of a degree; a wobble is degrees).
        const float y = frames == 1 ? yawNow : Unwrap(yaw, yawNow);
        if (frames > 1 && (y - yaw) * c.turn < -kWaver) ++turnedBack;
        yaw = y;
        const Vec3 f = camera.GetTransform().Forward();
        const float cy = std::atan2(f.x, f.z) * 57.29578f;
        const float cyu = frames == 1 ? cy : Unwrap(camYaw, cy);
        if (frames > 1 && (cyu - camYaw) * c.turn < -kWaver) ++turnedBack;
        camYaw = cyu;
        worstCamStep = std::max(worstCamStep, glm::length(cam - lastCam));
        if (frames > 2) worstCamJerk = std::max(worstCamJerk, glm::length((cam - lastCam) - lastCamStep));
        lastCamStep = cam - lastCam;
        lastCam = cam;

        const float x = camera.WorldToViewportPoint(p + Vec3(0, 0.9f, 0)).x;
        leftmost = std::min(leftmost, x);
        rightmost = std::max(rightmost, x);
        if (x < 0.1f || x > 0.9f) ++outOfMiddle;
        // The road's edges beside the follow point, which the wall ray keeps on the centre line.
        const Vec3 centre = Read(dump["character"]["followPosition"]);
        const Vec3 right = runner->GetTransform().Right();
        for (float side : {-3.0f, 3.0f})
            if (const float e = camera.WorldToViewportPoint(Vec3(centre.x, 0, centre.z) + right * side).x; e < 0 || e > 1) ++edgesOut;
    }
    EXPECT_TRUE(runner->m_bEndRoad) << "the end of the road was not reached in a minute";
    EXPECT_TRUE(turnPassed);
    EXPECT_EQ(stalls, 0) << "frames it stood still or crawled";
    EXPECT_EQ(turnedBack, 0) << "frames the heading or the camera turned back";
    EXPECT_EQ(outOfMiddle, 0) << "frames the runner was outside the middle 80 % of the screen (seen from " << leftmost << " to "
                              << rightmost << ")";
    EXPECT_EQ(edgesOut, 0) << "frames an edge of the road was off screen";
    // A camera 9 behind a runner in the inner lane swings 0.4 a frame; a jump of the follow point is more,
    // and shows as a jolt between one frame's step and the next.
    EXPECT_LT(worstCamStep, 0.5f) << "the camera jumped";
    EXPECT_LT(worstCamJerk, 0.25f) << "the camera jolted";
    // It was where the case holds it: against a wall is within a body of the wall.
    if (c.hold == Hold::LeftWall) EXPECT_LT(leftmost, 0.35f);
    if (c.hold == Hold::RightWall) EXPECT_GT(rightmost, 0.65f);
}

INSTANTIATE_TEST_SUITE_P(
    Lanes, RoadCourseTest,
    ::testing::Values(Course{"RightTurnAtTheLeftWall", 2, +1, Hold::LeftWall}, Course{"RightTurnInTheMiddle", 2, +1, Hold::Middle},
                      Course{"RightTurnAtTheRightWall", 2, +1, Hold::RightWall}, Course{"LeftTurnAtTheLeftWall", 3, -1, Hold::LeftWall},
                      Course{"LeftTurnInTheMiddle", 3, -1, Hold::Middle}, Course{"LeftTurnAtTheRightWall", 3, -1, Hold::RightWall},
                      // Pressed against the outer wall of a left turn, then let go inside it.
                      Course{"LeftTurnLetGoAtTheOuterWall", 3, -1, Hold::RightWallThenLetGo},
                      // A tall phone sees the width a 9:16 one does.
                      Course{"TallPhoneRightTurnAtTheLeftWall", 2, +1, Hold::LeftWall, kTallPhone},
                      Course{"TallPhoneRightTurnAtTheRightWall", 2, +1, Hold::RightWall, kTallPhone},
                      Course{"TallPhoneLeftTurnAtTheLeftWall", 3, -1, Hold::LeftWall, kTallPhone},
                      Course{"TallPhoneLeftTurnAtTheRightWall", 3, -1, Hold::RightWall, kTallPhone}),
    [](const auto& info) { return std::string(info.param.name); });

// How far the camera moves from the last frame before a run to its first running frame: about one frame of
// running, never a jump to where the wall ray puts the follow point.
TEST(RoadStartTest, TheCameraDoesNotJumpOnTheFirstRunningFrame) {
    enum class Start { Launch, Restart, NextStage };
    for (Start start : {Start::Launch, Start::Restart, Start::NextStage}) {
        SCOPED_TRACE(start == Start::Launch ? "at launch" : start == Start::Restart ? "after a restart" : "on the next stage");
        GameWorld g;
        g.Frame();
        if (start == Start::Restart) MainUI::Instance()->OnReStartBtnClick();
        if (start == Start::NextStage) MainUI::Instance()->OnNextBtnClick();
        g.Frame();
        const Transform& cam = Camera::Main(*g.world)->GetTransform();
        auto* runner = MyCharacterControl::Instance();
        const Vec3 follow = runner->myFollow->GetTransform().Position();
        const Vec3 before = cam.Position();
        g.Press("startBtn");  // down one frame; the run starts on the release and runs that frame
        ASSERT_TRUE(runner->m_bStart);
        const float step = runner->m_runSpeed / 60;
        EXPECT_LT(glm::length(runner->myFollow->GetTransform().Position() - follow), step * 1.5f);
        EXPECT_LT(glm::length(cam.Position() - before), step * 1.5f);
    }
}

TEST(RoadEndTest, TheDistanceBarIsFullWhenTheRoadIsDoneAndTheRunnerWalksOn) {
    GameWorld g(Sets{{"MyGameLogic.editorMode", "true"}, {"MyGameLogic.editorStage", "2"}});
    g.Frame();
    g.Press("startBtn");
    auto* runner = MyCharacterControl::Instance();
    for (int i = 0; i < 60 * 60 && !runner->m_bEndRoad; ++i) g.Frame();
    ASSERT_TRUE(runner->m_bEndRoad);
    EXPECT_EQ(MyGameLogic::Instance()->m_curRoadTrigger, MyGameStage::Instance()->roadCount());
    // The bar glides a fifth of a second to where it is told; it is told the end, and gets there.
    EXPECT_GT(MainUI::Instance()->distanceSlider->NormalizedValue(), 0.95f);
    const Vec3 at = runner->GetTransform().Position();
    g.Seconds(0.25);
    EXPECT_FLOAT_EQ(MainUI::Instance()->distanceSlider->NormalizedValue(), 1.0f);
    g.Seconds(0.25);
    EXPECT_GT(glm::length(runner->GetTransform().Position() - at), 0.5f) << "it walks on to the fight, not in place";
}

} // namespace
} // namespace mp::test
