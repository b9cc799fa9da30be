// A headless run of the real game straight down a stage of food, a slow floor with coins across the
// road and a box with coins behind it, checked from the dump lines: the stage gold, the food the floor
// drained and the box that burst for its number.
#include "GameRun.h"
#include "TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using nlohmann::json;

TEST(GoldFloorBoxScenarioTest, RunningStraightCollectsTheCoinsPaysTheFloorAndBurstsTheBox) {
    mp::test::TempDir data, overlay;
    std::filesystem::create_directories(overlay.Path() / "Configs");
    // A line of food, a slow floor across the road with five coins on it, a box with three coins behind.
    std::ofstream(overlay.Path() / "Configs" / "stage.json") << R"({"stage_1": "A-1,D-3,D-4"})";
    json events = json::array({{{"t", 0.5}, {"press", "startBtn"}}});
    for (int i = 6; i <= 150; ++i) events.push_back({{"t", i / 10.0}, {"dump", true}});
    const auto run = mp::test::RunGame("--seconds 15.1 --data-dir " + data.Path().string() + " --assets " + overlay.Path().string() +
                                       " --script " + mp::test::WriteScript(data.Path(), events));
    ASSERT_EQ(run.exitCode, 0);
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 145u);

    int foodOnEntering = -1, foodOnLeaving = -1, boxNumber = -1, foodBeforeBox = -1;
    bool pushed = false, slowedOnFloor = true;
    for (const json& l : lines) {
        const json& c = l["character"];
        const int food = l["logic"]["m_curStageFood"];
        const bool onFloor = c["m_nSlowFloor"].get<int>() > 0;
        if (onFloor && foodOnEntering < 0) foodOnEntering = food + 10;  // the floor takes 10 on entering
        if (onFloor) slowedOnFloor = slowedOnFloor && std::abs(std::hypot(c["m_currentDirection"][0].get<double>(),
                                                                           c["m_currentDirection"][2].get<double>()) - 3.0) < 1e-3;
        if (!onFloor && foodOnEntering >= 0 && foodOnLeaving < 0) foodOnLeaving = food;
        if (l.contains("pushBoxes") && !l["pushBoxes"]["boxes"].empty() && !pushed) {
            boxNumber = l["pushBoxes"]["boxes"][0]["number"];
            foodBeforeBox = food;
        }
        pushed = pushed || c["clip"] == "push";
    }
    ASSERT_GE(foodOnEntering, 0) << "the runner crossed the floor";
    EXPECT_TRUE(slowedOnFloor) << "3 units a second on the floor";
    // Six units at 3 a second, with the runner's own width: 10 on entering, 10 after each further second.
    const int drained = foodOnEntering - foodOnLeaving;
    EXPECT_TRUE(drained == 20 || drained == 30) << drained;
    EXPECT_TRUE(pushed);
    ASSERT_GE(boxNumber, 4);
    EXPECT_LT(boxNumber, 12) << "the first box of a stage";

    const json& last = lines.back();
    EXPECT_EQ(last["pushBoxes"]["burst"], 1);
    EXPECT_TRUE(last["pushBoxes"]["boxes"].empty());
    EXPECT_EQ(last["logic"]["m_curStageFood"].get<int>(), foodBeforeBox - 5 * boxNumber) << "5 food a unit";
    EXPECT_EQ(last["logic"]["m_curStageGold"], 8) << "the coins down the middle";
    EXPECT_EQ(last["ui"]["texts"]["stageGoldText"], "8");
    EXPECT_TRUE(last["character"]["m_bStart"].get<bool>()) << "alive";
}
