// The headless game binary plays stage 1 to the end with taps at the fight point and goes on to stage 2.
#include "GameRun.h"
#include "TestWorld.h"

#include "engine/store/Settings.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace mp;

// Runs the game from its command line with a JSON script of timed events and judges it by the one
// JSON line each "dump" prints. The three dumps fall before the payment, after it and after the
// next button, so the reward can be worked out from the first and looked for in the second. When
// the run has ended, the store in the same data directory must agree.
TEST(WinScenarioTest, TapsAtTheFightPointWinStageOneAndThePurseGetsTheMultipliedGold) {
    test::TempDir dir;
    nlohmann::json events = nlohmann::json::array({{{"t", 1}, {"press", "startBtn"}}});
    // Sixteen taps, at 21.0, 21.5 and so on to 28.5, each released 0.05 s later and so well before
    // the next press.
    for (double t = 21; t < 29; t += 0.5) {
        events.push_back({{"t", t}, {"down", {0.5, 0.45}}});
        events.push_back({{"t", t + 0.05}, {"up", {0.5, 0.45}}});
    }
    events.push_back({{"t", 36.5}, {"dump", true}});  // the bag has stopped, the panel is still to come
    events.push_back({{"t", 42}, {"dump", true}});  // the panel has paid and shows its next button
    events.push_back({{"t", 43}, {"press", "nextBtn"}});
    events.push_back({{"t", 44}, {"dump", true}});
    const std::string script = test::WriteScript(dir.Path(), events);
    const test::GameRun run = test::RunGame("--data-dir " + (dir.Path() / "data").string() + " --script " + script);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const auto lines = run.Lines();
    // Fatal, because the indexes below would read past the end of a shorter list.
    ASSERT_EQ(lines.size(), 3u);

    const auto& won = lines[0];
    EXPECT_TRUE(won["character"]["m_bSuccess"].get<bool>());
    EXPECT_FALSE(won["sandbag"]["m_bFly"].get<bool>());
    const float multiple = won["logic"]["m_curStageMultiple"].get<float>();
    const int stageGold = won["logic"]["m_curStageGold"].get<int>();
    EXPECT_GE(multiple, 1.0f);
    EXPECT_GT(stageGold, 0);
    // A multiple of 1 lights one lamp and each further half lights one more: 2.5 gives 3 + 1 = 4.
    EXPECT_EQ(won["lamps"]["lit"].get<int>(), static_cast<int>(std::lround((multiple - 1) * 2)) + 1);

    const auto& paid = lines[1];
    // The product is cut, not rounded: 1.5 times 5 gold pays 7.
    const int reward = static_cast<int>(std::trunc(multiple * static_cast<float>(stageGold)));
    EXPECT_EQ(paid["logic"]["m_curGold"].get<int>(), reward);
    EXPECT_EQ(paid["ui"]["successPanel"]["successGoldText"], std::to_string(reward));
    EXPECT_TRUE(paid["ui"]["successPanel"]["nextBtn"].get<bool>());

    const auto& next = lines[2];
    EXPECT_EQ(next["logic"]["m_curStage"].get<int>(), 2);
    EXPECT_TRUE(next["ui"]["panels"]["startPanel"].get<bool>());
    EXPECT_FALSE(next["ui"]["successPanel"]["open"].get<bool>());
    EXPECT_EQ(next["logic"]["m_curStageMultiple"].get<float>(), 0);

    auto stored = Settings::Open(dir.Path() / "data");
    // The default of -1 keeps a missing key from passing as a stored value.
    EXPECT_EQ(stored->GetInt("curgold", -1), reward);
    EXPECT_EQ(stored->GetInt("curstage", -1), 2);
}
