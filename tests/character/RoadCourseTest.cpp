// The runner on the real roads: the camera does not jump when a run starts; the distance bar is full when
// the road is done.
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "engine/render/Camera.h"
#include "engine/ui/Slider.h"
#include "game/MyGameLogic.h"
#include "level/MyGameStage.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>


namespace mp::test {
namespace {

using Sets = std::vector<std::pair<std::string, std::string>>;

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
