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

TEST_F(ElementHandlerTest, FoodBeatsACoinUntilTheTopWhereItAddsNothing) {
    struct Case {
        int food;
        bool foodWins;
    };
    float lastFood = 0;
    for (const Case c : {Case{200, true}, Case{360, true}, Case{445, true}, Case{450, false}}) {
        SCOPED_TRACE(testing::Message() << "food " << c.food);
        runner.food = c.food;
        const float coin = Costs(Thing("MyGold", 4, true)).second;
        const float food = Costs(Thing("MyFood", 4, true)).second;
        EXPECT_LT(coin, 0);
        EXPECT_LT(food, 0) << "never worth avoiding";
        EXPECT_EQ(food < coin, c.foodWins);
        if (c.food == 360) EXPECT_LT(food, lastFood) << "near full, food is worth more: anger is close";
        lastFood = food;
    }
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

// A plain straight piece of our own with the packaged coin template in a line off the middle of the road.
std::string CoinLanePiece(const std::filesystem::path& overlay) {
    std::filesystem::create_directories(overlay / "Elements" / "Roads" / "Group_T");
    nlohmann::json children = nlohmann::json::parse(R"([
        {"name":"Floor","position":[0,-0.3,0],"scale":[6,0.6,18],"components":[{"type":"BoxCollider"}]},
        {"name":"WallL","position":[-3.25,0.7,0],"scale":[0.5,1.4,18],"components":[{"type":"BoxCollider"}]},
        {"name":"WallR","layer":"CameraRay","position":[3.25,0.7,0],"scale":[0.5,1.4,18],"components":[{"type":"BoxCollider"}]}])");
    for (int i = 0; i < 9; ++i)
        children.push_back({{"template", "Elements/Gold"}, {"name", "Coin" + std::to_string(i)}, {"position", {2.0, 0, -6 + 1.5 * i}}});
    std::ofstream(overlay / "Elements" / "Roads" / "Group_T" / "Road_1.json") << nlohmann::json{{"name", "Road_1"}, {"children", children}}.dump();
    return "T-1";
}

TEST(BotStageTest, StepsOffItsLaneForALineOfCoins) {
    test::TempDir data;
    const auto overlay = data.Path() / "overlay";
    std::filesystem::create_directories(overlay / "Configs");
    const std::string piece = CoinLanePiece(overlay);
    std::ofstream(overlay / "Configs" / "stage.json") << nlohmann::json{{"stage_1", piece + "," + piece + "," + piece}}.dump();
    const auto run = test::RunGame("--data-dir " + data.Path().string() + " --assets " + overlay.string() + " --stages 1");
    ASSERT_EQ(run.exitCode, 0);
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0]["result"], "won");
    // 27 coins two units off the middle, where a runner left alone never goes; the first few come up
    // before the run has settled.
    const int gold = lines[0]["gold"];
    EXPECT_GE(gold, 22) << "the coins were steered for";
    // No food on these pieces: the runner fights at 200, four punches of 5, and the bag rises about 17.8
    // units, past the lamps up to x5.5; the line tells what the finish made of that.
    EXPECT_EQ(lines[0]["food"], 200);
    EXPECT_EQ(lines[0]["stageGold"], gold + 4 * 5);
    EXPECT_EQ(lines[0]["multiplier"].get<float>(), 5.5f);
    EXPECT_EQ(lines[0]["paid"], static_cast<int>(5.5f * static_cast<float>(gold + 20)));
    EXPECT_EQ(lines[0]["purse"], lines[0]["paid"]);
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

    // What it read off the HUD is what the game holds (a frame late at most).
    int angryMisread = 0, chargingMisread = 0, charging = 0;
    for (const auto& d : run.dumps) {
        if (d["bot"]["phase"] != "running") continue;
        SCOPED_TRACE(d["t"].dump());
        EXPECT_LE(std::abs(d["bot"]["food"].get<int>() - d["logic"]["m_curStageFood"].get<int>()), 10);
        const bool angry = d["character"]["m_bAngry"];
        const bool countdown = !angry && d["character"]["m_angryTime"].get<double>() > 0;
        angryMisread += d["bot"]["angry"].get<bool>() != angry;
        chargingMisread += d["bot"]["charging"].get<bool>() != countdown;
        charging += countdown;
    }
    EXPECT_LE(angryMisread, 2);
    EXPECT_GE(charging, 10) << "two seconds of countdown were watched";
    EXPECT_LE(chargingMisread, 2);
}

} // namespace
} // namespace mp::bot
