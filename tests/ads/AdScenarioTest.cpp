// The game with the simulated network of each --ads mode: the result panel's award button pays its bonus
// only for a watched video, the player always gets on to the next stage, and the splash of a second launch.
#include "GameRun.h"
#include "GameWorld.h"

#include "ads/AdSdkManager.h"
#include "character/MyCharacterControl.h"
#include "engine/services/SimulatedAdNetwork.h"
#include "finish/MySuccessPanel.h"
#include "game/MyGameLogic.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mp;
using namespace mp::test;

namespace {
bool Shown(const Ref<SceneObject>& o) { return o && o->ActiveInHierarchy(); }

// Runs until `done` holds; false if it never does within `limit` seconds.
template <class F>
bool RunUntil(GameWorld& g, F done, double limit) {
    for (int i = 0; i < static_cast<int>(limit * 60) && !done(); ++i) g.Frame();
    return done();
}
} // namespace

TEST(AdScenarioTest, AwardButtonPaysOnlyForAWatchedVideoAndThePlayerGoesOn) {
    struct Case { const char* mode; bool pays; };
    const Case cases[] = {{"fill", true}, {"nofill", false}, {"skip", false}, {"fail", false}, {"slow", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GameWorld g({}, {}, {}, c.mode);
        g.Seconds(0.5);
        MyGameLogic* logic = MyGameLogic::Instance();
        MainUI* ui = MainUI::Instance();
        MySuccessPanel* panel = ui->successPanel.Get();
        ASSERT_NE(panel, nullptr);
        g.Press("startBtn");
        logic->m_curStageGold = 30;
        logic->m_curStageMultiple = 2;
        MyCharacterControl::Instance()->FinishStage();
        ui->ShowSuccessPanel(true);
        g.Seconds(2);
        const int purse = logic->m_curGold;
        ASSERT_TRUE(Shown(panel->awardBtn));
        g.Press("awardBtn");
        EXPECT_TRUE(Shown(ui->waitAdPanel));
        const int bonus = std::stoi(panel->successGoldText->text);
        ASSERT_TRUE(RunUntil(g, [&] { return !Shown(ui->waitAdPanel); }, AdSdkManager::REWARD_GIVE_UP_TIME + 15))
            << "the waiting panel comes down";
        EXPECT_FALSE(AdSdkManager::Instance()->AdsCallBackHandle);
        if (c.pays) {
            EXPECT_EQ(logic->m_curGold, purse + bonus);
            EXPECT_TRUE(RunUntil(g, [&] { return logic->m_curStage == 2; }, 3)) << "moves on by itself";
        } else {
            EXPECT_EQ(logic->m_curGold, purse);
            ASSERT_TRUE(Shown(panel->nextBtn));
            g.Seconds(6);  // whatever the network still does with its view
            g.Press("nextBtn");
            EXPECT_EQ(logic->m_curStage, 2);
            EXPECT_EQ(logic->m_curGold, purse) << "nothing paid later either";
        }
    }
}

// The real binary: the splash shows on the second launch only, and the game starts under it afterwards.
TEST(AdScenarioTest, SplashOnTheSecondLaunchNotTheFirst) {
    TempDir data;
    const nlohmann::json events = {{{"t", 1.5}, {"dump", true}}, {{"t", 7}, {"dump", true}}};
    const std::string args = "--ads fill --seconds 7.1 --data-dir " + data.Path().string() + " --script " + WriteScript(data.Path(), events);
    for (int launch = 1; launch <= 2; ++launch) {
        SCOPED_TRACE("launch " + std::to_string(launch));
        const GameRun run = RunGame(args);
        ASSERT_EQ(run.exitCode, 0);
        const auto lines = run.Lines();
        ASSERT_EQ(lines.size(), 2u);
        const auto& network = lines[0]["ads"]["network"];
        EXPECT_EQ(network["started"], true);
        EXPECT_EQ(network["splash"].is_null(), launch == 1);
        EXPECT_EQ(lines[0]["ads"]["splashShows"], launch == 1 ? 0 : 1);
        EXPECT_TRUE(lines[1]["ads"]["network"]["splash"].is_null()) << "gone once its time was over";
    }
}

// The real binary: a video skin of the shop is owned after its number of watched videos; skipped ones
// count for nothing.
TEST(AdScenarioTest, VideoSkinUnlocksAfterItsNumberOfVideos) {
    std::ifstream catalogue(std::string(MP_ASSET_DIR) + "/Configs/shop.json");
    const auto skins = nlohmann::json::parse(catalogue).at("tab_0");
    int idx = -1;
    for (size_t i = 0; i < skins.size() && idx < 0; ++i)
        if (skins[i].at("atype") == 2) idx = static_cast<int>(i);
    ASSERT_GE(idx, 0) << "the first tab has a video skin";
    const int need = skins[idx].at("avalue").get<int>();
    const std::string cell = "ShopItem_0_" + std::to_string(idx);
    // One tap per video, each once the last view has gone; a dump before each tap and at the end.
    constexpr double kPerVideo = 16;
    for (const char* mode : {"fill", "skip"}) {
        SCOPED_TRACE(mode);
        TempDir data;
        nlohmann::json events = {{{"t", 1}, {"press", "shopBtn"}}};
        for (int n = 0; n <= need; ++n) {
            const double t = 1.5 + n * kPerVideo;
            events.push_back({{"t", t - 0.2}, {"dump", true}});
            if (n < need) events.push_back({{"t", t}, {"press", cell}});
        }
        const GameRun run = RunGame(std::string("--ads ") + mode + " --data-dir " + data.Path().string() + " --script " +
                                    WriteScript(data.Path(), events));
        ASSERT_EQ(run.exitCode, 0);
        const auto lines = run.Lines();
        ASSERT_EQ(lines.size(), static_cast<size_t>(need + 1));
        const bool fill = std::string(mode) == "fill";
        for (int n = 0; n <= need; ++n) {
            SCOPED_TRACE("before video " + std::to_string(n + 1));
            const auto& c = lines[n]["shop"]["cells"][idx];
            ASSERT_EQ(c["name"], cell);
            EXPECT_EQ(c["curvalue"], fill ? n : 0);
            EXPECT_EQ(c["amount"], fill && n == need ? 1 : 0);
            EXPECT_EQ(lines[n]["ui"]["panels"]["waitAdPanel"], false);
        }
    }
}

// The real binary plays stage 1 (straight: the runner reaches the fight point untouched), punches, and
// presses the award button with each mode; only a watched video pays, and every mode reaches stage 2.
TEST(AdScenarioTest, AwardButtonThroughTheBinary) {
    struct Case { const char* mode; bool pays; };
    const Case cases[] = {{"fill", true}, {"nofill", false}, {"skip", false}, {"fail", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TempDir data;
        nlohmann::json events = {{{"t", 0.5}, {"press", "startBtn"}}};
        for (double t = 20.5; t < 26; t += 0.2) {
            events.push_back({{"t", t}, {"down", {0.5, 0.45}}});
            events.push_back({{"t", t + 0.05}, {"up", {0.5, 0.45}}});
        }
        events.push_back({{"t", 36.9}, {"dump", true}});
        events.push_back({{"t", 37}, {"press", "awardBtn"}});
        events.push_back({{"t", 37.2}, {"dump", true}});
        events.push_back({{"t", 58}, {"dump", true}});
        if (!c.pays) events.push_back({{"t", 60}, {"press", "nextBtn"}});
        events.push_back({{"t", 61}, {"dump", true}});
        const GameRun run = RunGame(std::string("--ads ") + c.mode + " --seconds 61.1 --data-dir " + data.Path().string() +
                                    " --script " + WriteScript(data.Path(), events));
        ASSERT_EQ(run.exitCode, 0);
        const auto lines = run.Lines();
        ASSERT_EQ(lines.size(), 4u);
        const int purse = lines[0]["logic"]["m_curGold"];
        const int stageGold = lines[0]["logic"]["m_curStageGold"];
        ASSERT_GT(purse, 0) << "the stage was won and paid before the button";
        EXPECT_EQ(lines[1]["ui"]["panels"]["waitAdPanel"], true);
        EXPECT_EQ(lines[2]["ui"]["panels"]["waitAdPanel"], false) << "the waiting panel has come down";
        const int after = lines[3]["logic"]["m_curGold"];
        if (c.pays) {
            EXPECT_GT(after, purse);
            EXPECT_EQ((after - purse) % stageGold, 0) << "the stage gold times the rate";
        } else {
            EXPECT_EQ(after, purse);
        }
        EXPECT_EQ(lines[3]["logic"]["m_curStage"], 2);
        EXPECT_EQ(lines[3]["ui"]["panels"]["startPanel"], true);
    }
}
