// What the autoplayer makes of gold, slow floors, push boxes and angry mode: the handlers of its element
// table on a lane plan, and whole stages of the real game where it takes the coins, goes round a slow
// floor, pushes through a wall of boxes it can pay for and smashes things when angry.
#include "bot/AutoPlayer.h"
#include "GameRun.h"
#include "TestWorld.h"

#include "engine/fx/TextMesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace mp::bot {
namespace {

ElementHandler HandlerOf(const std::string& tag) {
    for (const ElementKind& kind : RoadElements())
        if (tag == kind.tag) return kind.handle;
    return nullptr;
}

class ElementHandlerTest : public ::testing::Test {
protected:
    ElementHandlerTest() {
        runner.speed = 5;
        runner.radius = 0.3f;
        runner.food = 200;
    }
    // A thing of that tag `ahead` units in front of the runner; boxes show `number` on their face.
    Seen Thing(const std::string& tag, float ahead, bool trigger = false, int number = 0) {
        SceneObject* o = tw.world.CreateObject(tag);
        o->SetTag(tag);
        if (number > 0) tw.world.CreateObject("Number", o)->AddComponent<TextMesh>()->text = std::to_string(number);
        Seen s;
        s.object = o;
        s.tag = tag;
        s.trigger = trigger;
        s.pose.center = {0, 1, ahead};
        s.pose.half = {1, 1, 1};
        return s;
    }
    // The largest and the smallest cost the handler put on the plan.
    std::pair<float, float> Costs(const Seen& seen) {
        LanePlan plan;
        plan.Begin(runner, 0);
        ElementHandler handle = HandlerOf(seen.tag);
        EXPECT_NE(handle, nullptr) << seen.tag;
        if (handle) handle(seen, runner, plan);
        float most = 0, least = 0;
        for (int row = 0; row <= LanePlan::kRows; ++row)
            for (int col = 0; col < LanePlan::kCols; ++col) {
                most = std::max(most, plan.CellCost(row, col));
                least = std::min(least, plan.CellCost(row, col));
            }
        return {most, least};
    }
    test::TestWorld tw;
    Runner runner;
};

TEST_F(ElementHandlerTest, ABoxIsPushedOnlyWhenTheFoodCoversItsNumberWithRoomToSpare) {
    struct Case {
        int food, number;
        bool deadly;
    };
    for (const Case c : {Case{200, 9, false}, Case{85, 9, false}, Case{84, 9, true}, Case{30, 4, true}, Case{450, 47, false},
                         Case{250, 47, true}}) {
        SCOPED_TRACE(testing::Message() << "food " << c.food << ", box " << c.number);
        runner.food = c.food;
        const float most = Costs(Thing("MyPushBox", 4, false, c.number)).first;
        EXPECT_GT(most, LanePlan::kSolid) << "pushing is never free";
        EXPECT_EQ(most >= LanePlan::kDeadly, c.deadly);
    }
    runner.food = 200;
    EXPECT_GE(Costs(Thing("MyPushBox", 4, false, 0)).first, LanePlan::kDeadly) << "an unread face counts as the largest number";
}

TEST_F(ElementHandlerTest, SlowFloorsCostMoreWhileFullFoodCountsDown) {
    const float calm = Costs(Thing("MySlowFloor", 4, true)).first;
    EXPECT_GT(calm, 0);
    EXPECT_LT(calm, LanePlan::kCostly) << "crossed when there is no way round";
    runner.charging = true;
    EXPECT_GT(Costs(Thing("MySlowFloor", 4, true)).first, calm);
}

TEST_F(ElementHandlerTest, CoinsAreWorthASmallerStepThanFood) {
    const float coin = Costs(Thing("MyGold", 4, true)).second;
    const float food = Costs(Thing("MyFood", 4, true)).second;
    EXPECT_LT(coin, 0);
    EXPECT_LT(food, coin);
    runner.food = 360;
    EXPECT_LT(Costs(Thing("MyFood", 4, true)).second, food) << "near full, food is worth more: anger is close";
}

TEST_F(ElementHandlerTest, AnAngryRunnerMeetsItsObstaclesForNothingWhileTheAngerLasts) {
    runner.angry = true;
    runner.speed = 7.5f;
    for (const char* tag : {"MyDeadBox_1", "MyDeadBox_2", "MyRotateBox", "MyLiftingBox", "MyBoard", "MySlowFloor", "MyPushBox"}) {
        SCOPED_TRACE(tag);
        const bool trigger = std::string(tag) == "MySlowFloor";
        runner.angryLeft = 2;  // met in 0.8 s
        EXPECT_EQ(Costs(Thing(tag, 6, trigger, 40)).first, 0.0f);
        runner.angryLeft = 0.9f;  // the anger is over just as it gets there
        EXPECT_GT(Costs(Thing(tag, 6, trigger, 40)).first, 0.0f);
    }
}

// ---- whole stages ----

struct StageRun {
    nlohmann::json result;
    std::vector<nlohmann::json> dumps;
};

// One stage of `tokens` played by the bot, with a dump every 0.1 s while it runs.
StageRun PlayStage(const std::string& tokens, unsigned seed = 1) {
    test::TempDir data;
    const auto overlay = data.Path() / "overlay";
    std::filesystem::create_directories(overlay / "Configs");
    std::ofstream(overlay / "Configs" / "stage.json") << nlohmann::json{{"stage_1", tokens}}.dump();
    nlohmann::json events = nlohmann::json::array();
    for (int i = 10; i <= 400; ++i) events.push_back({{"t", i / 10.0}, {"dump", true}});
    const auto run = test::RunGame("--data-dir " + data.Path().string() + " --assets " + overlay.string() + " --seed " +
                                   std::to_string(seed) + " --stages 1 --script " + test::WriteScript(data.Path(), events));
    EXPECT_EQ(run.exitCode, 0);
    StageRun out;
    for (auto& line : run.Lines()) {
        if (line.contains("result")) out.result = line;
        else out.dumps.push_back(line);
    }
    return out;
}

TEST(BotStageTest, GoesRoundASlowFloorForTheFoodBesideIt) {
    const StageRun run = PlayStage("A-1,D-2,A-1");
    ASSERT_FALSE(run.dumps.empty());
    EXPECT_EQ(run.result["result"], "won");
    int onFloor = 0;
    for (const auto& d : run.dumps) onFloor += d["character"]["m_nSlowFloor"].get<int>() > 0;
    EXPECT_EQ(onFloor, 0) << "never on the floor";
    EXPECT_GT(run.result["gold"].get<int>(), 0);
}

TEST(BotStageTest, PushesThroughAWallOfBoxesByTheCheapestBox) {
    const StageRun run = PlayStage("A-1,D-6,A-2");
    ASSERT_FALSE(run.dumps.empty());
    EXPECT_EQ(run.result["result"], "won");
    EXPECT_EQ(run.result["deaths"], 0);
    // The numbers of the wall before it was met, and which one went.
    std::vector<int> before;
    int burst = 0;
    for (const auto& d : run.dumps) {
        if (!d.contains("pushBoxes")) continue;
        const auto& boxes = d["pushBoxes"]["boxes"];
        if (d["pushBoxes"]["burst"] == 0 && boxes.size() == 3 && !boxes[0]["push"] && !boxes[1]["push"] && !boxes[2]["push"]) {
            before.clear();
            for (const auto& b : boxes) before.push_back(b["number"]);
        }
        burst = std::max(burst, d["pushBoxes"]["burst"].get<int>());
    }
    ASSERT_EQ(before.size(), 3u);
    EXPECT_EQ(burst, 1) << "one box pushed through";
    // Costs 5 a unit: the one pushed is the cheapest but for its side lane.
    const int cheapest = *std::min_element(before.begin(), before.end());
    const auto& last = run.dumps.back()["pushBoxes"]["boxes"];
    ASSERT_EQ(last.size(), 2u);
    for (const auto& b : last) EXPECT_GE(b["number"].get<int>(), cheapest);
}

TEST(BotStageTest, FillsUpGoesAngryAndSmashesThroughForTheCoins) {
    const StageRun run = PlayStage("A-1,A-3,D-8,A-1,D-6,D-7,A-2");
    EXPECT_EQ(run.result["result"], "won");
    EXPECT_TRUE(run.result["angry"].get<bool>());
    bool smashedWhileAngry = false;
    int boxesBefore = -1;
    for (const auto& d : run.dumps) {
        if (!d.contains("pushBoxes")) continue;
        const int n = static_cast<int>(d["pushBoxes"]["boxes"].size());
        if (boxesBefore > n && d["character"]["m_bAngry"].get<bool>()) smashedWhileAngry = true;
        boxesBefore = n;
    }
    EXPECT_TRUE(smashedWhileAngry) << "a box went under the angry runner";
    EXPECT_GE(run.result["gold"].get<int>(), 20);
}

} // namespace
} // namespace mp::bot
