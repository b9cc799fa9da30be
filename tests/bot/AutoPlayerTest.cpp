// The autoplayer: its memory of movers, its lane planner, and whole stages of the real game played by it.
#include "bot/AutoPlayer.h"
#include "bot/StageRuns.h"
#include "GameRun.h"
#include "TestWorld.h"
#include "character/MyCharacterControl.h"
#include "engine/runner/GameHost.h"
#include "game/MyGameLogic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace mp::bot {
namespace {

// ---- memory of movers ----

struct MoverCase {
    const char* name;
    std::function<BoxPose(double)> pose;
    float period;  // 0: not a repeating mover
};

BoxPose At(Vec3 c, float yaw = 0) {
    BoxPose p;
    p.center = c;
    p.rotation = EulerToQuat({0, yaw, 0});
    p.half = {1.5f, 0.6f, 0.5f};
    return p;
}

// Rests high, falls, rests low, rises: 2 s, like the road's hammers.
float HammerY(double t) {
    const double u = std::fmod(t, 2.0);
    if (u < 0.2) return 4.6f;
    if (u < 0.4) return static_cast<float>(4.6 - 4.0 * (u - 0.2) / 0.2);
    if (u < 0.6) return 0.6f;
    if (u < 0.9) return static_cast<float>(0.6 + 4.0 * (u - 0.6) / 0.3);
    return 4.6f;
}

class TrackTest : public ::testing::TestWithParam<MoverCase> {};

TEST_P(TrackTest, LearnsThePeriodAndForetellsThePose) {
    const MoverCase& c = GetParam();
    Track track;
    const double dt = 1.0 / 60;
    double t = 0;
    for (; t < 6.0; t += dt) track.Add(t, c.pose(t));
    EXPECT_EQ(track.Moving(), c.period > 0);
    EXPECT_NEAR(track.Period(), c.period, 0.03f);
    for (double ahead : {0.1, 0.35, 0.8, 1.7, 2.9}) {
        SCOPED_TRACE(ahead);
        BoxPose p;
        ASSERT_TRUE(track.Predict(t + ahead, p));
        const BoxPose truth = c.pose(t + ahead);
        EXPECT_NEAR(p.center.y, truth.center.y, 0.25f);
        // Corners, so that a bar's turn counts too (half a turn looks the same).
        const Vec3 a = p.center + p.rotation * Vec3(p.half.x, 0, 0), b = truth.center + truth.rotation * Vec3(truth.half.x, 0, 0);
        const Vec3 b2 = truth.center - truth.rotation * Vec3(truth.half.x, 0, 0);
        EXPECT_LT(std::min(glm::length(a - b), glm::length(a - b2)), 0.3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Movers, TrackTest,
                         ::testing::Values(MoverCase{"still", [](double) { return At({1, 0.5f, 4}); }, 0},
                                           MoverCase{"hammer", [](double t) { return At({1, HammerY(t), 4}); }, 2.0f},
                                           MoverCase{"spinningBar", [](double t) { return At({0, 0.7f, 4}, static_cast<float>(120 * t)); }, 1.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TrackTest, AMoverNotYetLearnedForetellsNothing) {
    Track track;
    for (double t = 0; t < 0.9; t += 1.0 / 60) track.Add(t, At({0, HammerY(t + 0.1), 0}));
    ASSERT_TRUE(track.Moving());
    BoxPose p;
    EXPECT_FALSE(track.Predict(1.5, p)) << "it has not seen a whole cycle";
    EXPECT_FALSE(track.Recent(3.0, 1).empty()) << "where it has been is what is known";
}

// ---- the lane planner ----

Seen Solid(Vec3 center, Vec3 half, std::string tag) {
    Seen s;
    s.tag = std::move(tag);
    s.pose.center = center;
    s.pose.half = half;
    return s;
}

class LanePlanTest : public ::testing::Test {
protected:
    LanePlanTest() {
        runner.speed = 5;
        runner.radius = 0.4f;
        plan.Begin(runner, 0);
    }
    // Where the plan has the runner when it reaches `along` units ahead.
    float OffsetAt(float along) const { return plan.Path()[static_cast<size_t>(std::lround(along / 0.5f))]; }
    Runner runner;
    LanePlan plan;
};

TEST_F(LanePlanTest, GoesRoundADeadlyBlockAndCollectsFood) {
    plan.Block(Solid({0, 0.75f, 6}, {0.75f, 0.75f, 0.75f}, "MyDeadBox_1"), LanePlan::kDeadly);
    plan.Reward({2, 0.9f, 6}, 0.9f, 10);
    plan.Solve();
    EXPECT_NEAR(OffsetAt(6), 2, 0.5f) << "past the block on the food's side";
    EXPECT_GT(std::abs(OffsetAt(6)), 0.75f + 0.4f) << "clear of the block";
}

TEST_F(LanePlanTest, TheFingerCannotTeleportTheRunner) {
    plan.Reward({6, 0.9f, 1}, 0.5f, 10);  // too far across to reach in 0.2 s
    plan.Solve();
    EXPECT_LT(std::abs(OffsetAt(1)), 2.0f);
}

TEST_F(LanePlanTest, AHammerHeldHighIsPassedUnder) {
    plan.Block(Solid({0, 4.6f, 5}, {3, 0.6f, 0.5f}, "MyLiftingBox"), LanePlan::kDeadly);
    plan.Solve();
    for (float v : plan.Path()) EXPECT_EQ(v, 0.0f) << "nothing in the way: straight on";
}

// ---- whole stages of the real game ----

class AutoplayRunTest : public ::testing::TestWithParam<unsigned> {};

size_t PackagedStageCount() {
    std::ifstream in(std::filesystem::path(MP_ASSET_DIR) / "Configs" / "stage.json");
    return nlohmann::json::parse(in).size();
}

// Every packaged stage, in a row, without one death; the line of each stage says how it went.
TEST_P(AutoplayRunTest, ClearsEveryPackagedStageWithoutDying) {
    const size_t stages = PackagedStageCount();
    ASSERT_GT(stages, 1u);
    mp::test::TempDir data;
    const auto run = mp::test::RunGame("--data-dir " + data.Path().string() + " --seed " + std::to_string(GetParam()) +
                                       " --stages " + std::to_string(stages));
    ASSERT_EQ(run.exitCode, 0);
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), stages) << run.out;
    int purse = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].dump());
        EXPECT_EQ(lines[i]["stage"], i + 1);
        EXPECT_EQ(lines[i]["result"], "won");
        EXPECT_EQ(lines[i]["deaths"], 0);
        EXPECT_GT(lines[i]["food"].get<int>(), 200) << "it went for the food";
        EXPECT_GT(lines[i]["frames"].get<int>(), 0);
        // The finish was fought and paid: stage gold times the multiplier the lamps gave, into the purse.
        ASSERT_TRUE(lines[i].contains("multiplier"));
        const float multiple = lines[i]["multiplier"].get<float>();
        EXPECT_GE(multiple, 1.0f) << "the bag rose past the first lamp at least";
        EXPECT_GT(lines[i]["stageGold"].get<int>(), 0);
        const int paid = lines[i]["paid"].get<int>();
        EXPECT_EQ(paid, static_cast<int>(std::trunc(multiple * lines[i]["stageGold"].get<float>())));
        purse += paid;
        EXPECT_EQ(lines[i]["purse"].get<int>(), purse);
    }
}

// Under the address sanitizer a whole run of every stage costs about ten times as much: the first seed
// only there, which still plays every stage; the normal build plays them all.
#if defined(__SANITIZE_ADDRESS__)
INSTANTIATE_TEST_SUITE_P(Seeds, AutoplayRunTest, ::testing::Values(1u));
#else
INSTANTIATE_TEST_SUITE_P(Seeds, AutoplayRunTest, ::testing::Values(1u, 8u, 17u));
#endif

TEST(AutoplayRunTest, DeathsAreCountedWithTheirCauseAndTooManyFailTheStage) {
    // A stage of deadly gates across the whole road: each revival or restart meets the next one.
    mp::test::TempDir data;
    const auto overlay = data.Path() / "overlay";
    std::filesystem::create_directories(overlay / "Configs");
    std::ofstream(overlay / "Configs" / "stage.json") << R"({"stage_1":"A-1,T-1"})";
    std::filesystem::create_directories(overlay / "Elements" / "Roads" / "Group_T");
    std::ofstream(overlay / "Elements" / "Roads" / "Group_T" / "Road_1.json") << R"({"name":"Road_1","children":[
        {"name":"Floor","position":[0,-0.3,0],"scale":[6,0.6,18],"components":[{"type":"BoxCollider"}]},
        {"name":"WallL","position":[-3.25,0.7,0],"scale":[0.5,1.4,18],"components":[{"type":"BoxCollider"}]},
        {"name":"WallR","layer":"CameraRay","position":[3.25,0.7,0],"scale":[0.5,1.4,18],"components":[{"type":"BoxCollider"}]},
        {"name":"Gate1","tag":"MyDeadBox_1","position":[0,0.75,-6],"components":[{"type":"BoxCollider","size":[6,1.5,1]}]},
        {"name":"Gate2","tag":"MyDeadBox_1","position":[0,0.75,0],"components":[{"type":"BoxCollider","size":[6,1.5,1]}]},
        {"name":"Gate3","tag":"MyDeadBox_1","position":[0,0.75,6],"components":[{"type":"BoxCollider","size":[6,1.5,1]}]}]})";
    const auto run = mp::test::RunGame("--data-dir " + data.Path().string() + " --assets " + overlay.string() + " --stages 1");
    ASSERT_EQ(run.exitCode, 0);
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0]["result"], "failed");
    EXPECT_EQ(lines[0]["why"], "died 4 times");
    EXPECT_EQ(lines[0]["deaths"].get<int>(), StageReferee::kMaxDeaths + 1);
    EXPECT_EQ(lines[0]["causes"], nlohmann::json(std::vector<std::string>(4, "MyDeadBox_1")));
}

// The path kept (for the stage map) is the one of the stage being played: a session of many stages would
// otherwise hold every stage's path until it ends.
TEST(AutoplayRunTest, ThePathKeptIsOnlyThatOfTheStageBeingPlayed) {
    mp::test::TempDir data;
    Options options;
    options.headless = true;
    options.autoplay = true;
    options.stages = 2;
    options.dataDir = data.Path().string();
    options.assetRoot = MP_ASSET_DIR;
    World world;
    GameHost::LoadGame(world, options);
    std::ostringstream lines;
    Install(world, options, lines);
    const World::Scope scope(world);
    const StageReferee& referee = world.System<StageReferee>();
    const AutoPlayer& bot = world.System<AutoPlayer>();
    size_t firstStage = 0;
    int runningOnSecond = 0;
    for (int frame = 0; frame < 60 * 240 && runningOnSecond < 120; ++frame) {
        world.Step(1.0f / 60);
        world.EndOfFrame();
        if (referee.Results().empty()) continue;
        if (firstStage == 0) firstStage = bot.Trail().size();
        if (MyGameLogic::Instance()->m_curStage != 1 && MyCharacterControl::Instance()->m_bStart) ++runningOnSecond;
    }
    ASSERT_EQ(runningOnSecond, 120) << "the second stage was never run";
    EXPECT_GT(firstStage, 100u) << "a whole stage, a point every 0.1 s";
    EXPECT_GT(bot.Trail().size(), 0u);
    EXPECT_LE(bot.Trail().size(), 25u) << "two seconds into the second stage";
}

} // namespace
} // namespace mp::bot
