// The road builder: layouts along straight roads and through turns, and malformed stage tables.
#include "TestWorld.h"

#include "engine/core/Log.h"
#include "level/MyGameStage.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mp;

namespace {
// Lays roads with MyGameStage from numbered test stages and checks where the pieces, the end plant
// and the finish plant come to stand. The fixture's constructor puts the stage component in a test
// world and hands it the scene objects it works on; Build then lays one stage, and PieceAt and
// YawAt read the pieces in the order they were laid. The stage table is read when the component is
// added, so a test with a table of its own must write the file before that.
void ExpectNear(const Vec3& a, const Vec3& b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class MyGameStageTest : public ::testing::Test {
protected:
    explicit MyGameStageTest(const std::filesystem::path& assets = MP_TEST_FIXTURES) : tw(assets) {
        SceneObject* root = tw.world.CreateObject("GameStage");
        stage = root->AddComponent<MyGameStage>();
        stage->endPlant = tw.world.CreateObject("EndPlant");
        stage->finishPlant = tw.world.CreateObject("FinishPlant");
        stage->sandBgPoint = tw.world.CreateObject("SandBgPoint", stage->finishPlant.Get());
        stage->lihuaEffect1 = tw.world.CreateObject("Lihua1");
        stage->lihuaEffect2 = tw.world.CreateObject("Lihua2");
    }
    void Build(int stageNumber) { stage->GenStage(stageNumber); }
    // at() throws on a road that came out too short, so the test fails there instead of reading
    // past the list.
    Vec3 PieceAt(size_t i) const { return stage->m_listRoads.at(i)->GetTransform().Position(); }
    float YawAt(size_t i) const { return stage->m_listRoads.at(i)->GetTransform().EulerAngles().y; }

    test::TestWorld tw;
    MyGameStage* stage = nullptr;
};
} // namespace

TEST(TurnRoadDirTest, TurnsTheFourDirectionsAndLeavesOthers) {
    const Vec3 f{0, 0, 1}, r{1, 0, 0}, b{0, 0, -1}, l{-1, 0, 0}, odd{0.6f, 0, 0.8f};
    struct Case {
        int turn;
        Vec3 in, out;
    };
    // Seen from above, 1 turns right and -1 left. A direction off the axes, or a turn other than 1
    // and -1, comes back unchanged.
    const Case cases[] = {{1, f, r}, {1, r, b}, {1, b, l}, {1, l, f}, {-1, f, l}, {-1, l, b}, {-1, b, r}, {-1, r, f},
                          {1, odd, odd}, {0, f, f}, {2, r, r}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.turn << " (" << c.in.x << "," << c.in.z << ")");
        ExpectNear(MyGameStage::TurnRoadDir(c.turn, c.in), c.out);
    }
}

TEST_F(MyGameStageTest, StraightRoadLiesAlongForward18Apart) {
    Build(1);
    ASSERT_EQ(stage->roadCount(), 3.0f);
    // Pieces stand at 18, 36 and 54; the end plant follows one more step on at 72, and the finish
    // plant 16 beyond that at 88.
    for (size_t i = 0; i < 3; ++i) ExpectNear(PieceAt(i), {0, 0, 18.0f * (i + 1)});
    ExpectNear(stage->endPlant->GetTransform().Position(), {0, 0, 72});
    ExpectNear(stage->finishPlant->GetTransform().Position(), {0, 0, 88});
    EXPECT_EQ(stage->m_listRoads[0]->Name(), "Road_1(Clone)_0");
    EXPECT_EQ(stage->m_listRoads[2]->Name(), "Road_1(Clone)_2");
    EXPECT_EQ(stage->m_listRoads[1]->Parent(), &stage->Owner());
    EXPECT_EQ(stage->stageCount(), 9);
}

TEST_F(MyGameStageTest, WorkedExampleThroughARightTurn) {
    Build(2);
    ASSERT_EQ(stage->roadCount(), 3.0f);
    ExpectNear(PieceAt(0), {0, 0, 18});
    // A turn piece steps only 9 from the one before: 18 + 9 = 27.
    ExpectNear(PieceAt(1), {0, 0, 27});
    EXPECT_NEAR(YawAt(1), 0.0f, 1e-3f) << "a turn piece keeps the angle from before its turn";
    // From the turn piece at (0, 0, 27) the road goes 5.1 on along the old heading and 14.1 along
    // the new one. The end plant then lies 18 further along +X, at 32.1.
    ExpectNear(PieceAt(2), {14.1f, 0, 32.1f});
    EXPECT_NEAR(YawAt(2), 90.0f, 1e-3f);
    ExpectNear(stage->endPlant->GetTransform().Position(), {32.1f, 0, 32.1f});
    EXPECT_NEAR(stage->finishPlant->GetTransform().EulerAngles().y, 90.0f, 1e-3f);
}

TEST_F(MyGameStageTest, FourRightTurnsComeBackToForward) {
    Build(3);
    ASSERT_EQ(stage->roadCount(), 5.0f);
    // After four turns the heading is forward again (360 degrees) and the road continues along +Z.
    EXPECT_NEAR(YawAt(4), 0.0f, 1e-3f);
    const Vec3 last = PieceAt(4);
    ExpectNear(stage->endPlant->GetTransform().Position(), last + Vec3(0, 0, 18));
}

TEST_F(MyGameStageTest, MissingTemplateNeitherMovesNorTurnsButItsIndexCounts) {
    LogCapture capture;
    Build(4);
    ASSERT_EQ(stage->roadCount(), 2.0f);
    // Two pieces are laid, at 18 and 36, so the missing one took up no length, yet the second
    // piece carries index 2.
    ExpectNear(PieceAt(1), {0, 0, 36});
    EXPECT_EQ(stage->m_listRoads[1]->Name(), "Road_2(Clone)_2");
    EXPECT_EQ(capture.Count(LogLevel::Error), 0) << "a missing piece is skipped silently";
}

TEST_F(MyGameStageTest, ZPieceOtherThanLOrRStepsNineWithoutTurning) {
    Build(5);
    // The piece steps 9 from 18 to 27, and the next one a full 18 to 45 on the same heading.
    ExpectNear(PieceAt(1), {0, 0, 27});
    ExpectNear(PieceAt(2), {0, 0, 45});
    EXPECT_NEAR(YawAt(2), 0.0f, 1e-3f);
}

TEST_F(MyGameStageTest, MalformedStagesNeverCrash) {
    struct Case {
        int stage;
        float pieces;
    };
    const Case cases[] = {
        {6, 2},   // a token without "-" is skipped, and a non-template JSON file is no piece
        {7, 0},   // empty string
        {8, 0},   // not a string
        {99, 3},  // not in the table: built as stage 1
        {9, 3},   // "A-1-extra" is group A, road 1
    };
    // The stages are built on one component without clearing in between, so each count also shows
    // that a build replaces the road before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        Build(c.stage);
        EXPECT_EQ(stage->roadCount(), c.pieces);
    }
    Build(6);
    EXPECT_EQ(stage->m_listRoads[1]->Name(), "Road_2(Clone)_2") << "the skipped token still counts";
}

TEST_F(MyGameStageTest, ClearRoadsDestroysThePiecesAtOnce) {
    Build(1);
    // The Ref turns false once its object is destroyed; no frame runs in between, so a destruction
    // put off to a frame's end would fail here.
    Ref<SceneObject> first = stage->m_listRoads[0];
    stage->ClearRoads();
    EXPECT_FALSE(first);
    EXPECT_EQ(stage->roadCount(), 0.0f);
}

TEST_F(MyGameStageTest, FireworksAreOffAfterABuildAndOnWhenShown) {
    // Shown first, so that the build has fireworks to switch off.
    stage->ShowLihuaEffects();
    Build(1);
    EXPECT_FALSE(stage->lihuaEffect1->ActiveSelf());
    EXPECT_FALSE(stage->lihuaEffect2->ActiveSelf());
    stage->ShowLihuaEffects();
    EXPECT_TRUE(stage->lihuaEffect1->ActiveSelf());
}

TEST(MyGameStageTableTest, UnreadableTableGivesOneErrorAndAnEmptyRoad) {
    test::TempDir assets;
    std::filesystem::create_directories(assets.Path() / "Configs");
    std::ofstream(assets.Path() / "Configs" / "stage.json") << "{ not json";
    test::TestWorld tw(assets.Path());
    // The capture has to start before AddComponent, since that is where the table is read and the
    // error logged.
    LogCapture capture;
    MyGameStage* stage = tw.world.CreateObject("GameStage")->AddComponent<MyGameStage>();
    EXPECT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_EQ(stage->stageCount(), 0);
    stage->GenStage(1);
    EXPECT_EQ(stage->roadCount(), 0.0f);
}
