// Headless runs of the real game, checked from dump lines: start screen, running, steering, turns,
// eating, death with the fail panel and its countdown, revival and restart.
#include "GameRun.h"
#include "TestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

using nlohmann::json;

namespace {
// Drives the real game headless through timed scripts and judges it by the dump lines it prints.
// All but the last test go through Play, which adds the dump times to a test's presses, runs the
// game to its end and hands back the parsed lines. Tests about what follows a death first find the
// death with FirstDead and time everything else from it. Two of them then run the game again with
// a press placed relative to that time, so they rely on the same stage and input dying at the same
// moment twice.
class RunScenarioTest : public ::testing::Test {
protected:
    // Runs the game with the events and a dump every `step` seconds from `from` to `to`.
    std::vector<json> Play(json events, double from, double to, double step, const std::string& extra = "") {
        // The 1e-9 keeps the last dump when repeated adding of step lands a hair above `to`; with
        // `from` equal to `to` it yields a single dump. Times are rounded to milliseconds so that
        // drift such as 0.7999999 does not reach the script. A step of zero would never end the
        // loop.
        for (double t = from; t <= to + 1e-9; t += step) events.push_back({{"t", std::round(t * 1000) / 1000}, {"dump", true}});
        // The run lasts 0.1 s past the last dump, so that dump falls inside it. Every Play within
        // one test shares the same data folder, so a second run starts from whatever the first one
        // stored.
        const auto run = mp::test::RunGame("--seconds " + std::to_string(to + 0.1) + " --data-dir " + data.Path().string() +
                                           " --script " + mp::test::WriteScript(data.Path(), events) + " " + extra);
        // An ASSERT cannot be used in a function that returns a value, so a bad exit code is
        // recorded and the lines still go back; callers check for themselves that they got what
        // they need.
        EXPECT_EQ(run.exitCode, 0);
        return run.Lines();
    }
    static double Z(const json& line) { return line["character"]["position"][2].get<double>(); }
    static double X(const json& line) { return line["character"]["position"][0].get<double>(); }
    // The first dump line after which the run was live and then was not.
    static const json* FirstDead(const std::vector<json>& lines) {
        // A runner waiting on the start screen is not live either, so a line counts as death only
        // after a live one came before it. The result points into the caller's vector, which must
        // outlive it, and is null if the run never started or never stopped.
        bool wasLive = false;
        for (const auto& l : lines) {
            const bool live = l["character"]["m_bStart"].get<bool>();
            if (wasLive && !live) return &l;
            wasLive = wasLive || live;
        }
        return nullptr;
    }
    // GoogleTest builds a new fixture for each test, so no test sees another's saved stage, gold
    // or settings.
    mp::test::TempDir data;
};

// Play takes its events by value and tests that add to this copy it first, so the shared script
// stays as it is.
const json kStart = json::array({{{"t", 0.5}, {"press", "startBtn"}}});
} // namespace

TEST_F(RunScenarioTest, FreshStartShowsTheStartScreen) {
    const auto lines = Play(json::array(), 0.2, 0.2, 1);
    ASSERT_EQ(lines.size(), 1u);
    const json& ui = lines[0]["ui"];
    EXPECT_EQ(ui["texts"]["stageText"], "Stage 1");
    EXPECT_EQ(ui["texts"]["goldText"], "0");
    EXPECT_EQ(ui["panels"]["startPanel"], true);
    EXPECT_EQ(ui["panels"]["goldPanel"], true);
    EXPECT_EQ(ui["panels"]["setBtn"], true);
    EXPECT_EQ(ui["panels"]["runPanel"], false);
    EXPECT_EQ(ui["panels"]["failPanel"], false);
    EXPECT_EQ(lines[0]["music"], "bgm");
    EXPECT_EQ(lines[0]["logic"]["m_curStage"], 1);
    EXPECT_EQ(lines[0]["character"]["clip"], "idle");
}

TEST_F(RunScenarioTest, AfterStartTheRunnerRunsAboutTenUnitsInTwoSeconds) {
    // Both dumps come after the press at 0.5 s and lie 2 s apart, so 10 units means a speed of 5 a
    // second.
    const auto lines = Play(kStart, 0.6, 2.6, 2.0);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(Z(lines[1]) - Z(lines[0]), 10.0, 0.3);
    EXPECT_NEAR(X(lines[1]) - X(lines[0]), 0.0, 0.05);
    EXPECT_EQ(lines[1]["ui"]["panels"]["runPanel"], true);
    EXPECT_EQ(lines[1]["character"]["clip"], "run");
}

TEST_F(RunScenarioTest, DragOfATenthOfTheScreenMovesTheRunnerOnePointSevenFive) {
    json events = kStart;
    events.push_back({{"t", 1.0}, {"down", {0.5, 0.3}}});
    events.push_back({{"t", 1.1}, {"move", {0.6, 0.3}}});
    events.push_back({{"t", 1.3}, {"up", {0.6, 0.3}}});
    // The first dump, at 1.05, falls between the touch and the move, the second, at 1.45, after
    // the finger is lifted: the difference in X is the whole drag and nothing else.
    const auto lines = Play(events, 1.05, 1.45, 0.4);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(X(lines[1]) - X(lines[0]), 1.75, 0.02);
}

TEST_F(RunScenarioTest, RunnerFollowsARightTurnAndCountsThePiecesLeftBehind) {
    // Stage 2 turns right after its second piece.
    const auto lines = Play(kStart, 1, 16, 1, "--set MyGameLogic.editorMode=true --set MyGameLogic.editorStage=2");
    ASSERT_FALSE(lines.empty());
    const json& last = lines.back();
    EXPECT_NEAR(last["character"]["yaw"].get<double>(), 90.0, 2.0);
    EXPECT_GT(X(last), 15.0) << "running along +X after the turn";
    EXPECT_TRUE(last["character"]["m_bStart"].get<bool>()) << "no wall stopped it";
    EXPECT_GE(last["logic"]["m_curRoadTrigger"].get<double>(), 3.0);
    EXPECT_GT(last["ui"]["distance"].get<double>(), 0.5);
}

TEST_F(RunScenarioTest, EatingTheFoodLineGrowsTheBody) {
    // Stage 1 opens with a line of eight pickups down the middle of the road.
    const auto lines = Play(kStart, 7.5, 7.5, 1);
    ASSERT_EQ(lines.size(), 1u);
    // 80 more than the 200 a fresh stage starts with, which is 10 for each of the eight pickups.
    EXPECT_EQ(lines[0]["logic"]["m_curStageFood"], 280);
    EXPECT_NEAR(lines[0]["character"]["bodyScale"].get<double>(), 1.64, 0.01);
    EXPECT_NEAR(lines[0]["character"]["fatWeight"].get<double>(), 32.0, 0.01);
    EXPECT_EQ(lines[0]["ui"]["statusFace"], 4);
}

TEST_F(RunScenarioTest, DeathShowsTheFailPanelThenCountsDownToTheRestartButton) {
    // Stage 4 puts a deadly spike block in the middle of its second piece.
    const auto lines = Play(kStart, 0.6, 16, 0.1, "--set MyGameLogic.editorMode=true --set MyGameLogic.editorStage=4");
    const json* dead = FirstDead(lines);
    ASSERT_NE(dead, nullptr) << "the runner should hit the block";
    // This is the time of the first dump that shows the death, so the real one may be up to a step
    // of 0.1 s earlier. The checks below therefore keep some distance from the changes they look
    // for: the panel is still absent at 1.3 and there at 1.7.
    const double t0 = (*dead)["t"].get<double>();
    auto at = [&](double dt) -> const json& {
        for (const auto& l : lines)
            if (l["t"].get<double>() >= t0 + dt - 1e-6) return l;
        // Past the end of the run the last line stands in, so a death too late in the 16 s would
        // have the later checks read the wrong moment.
        return lines.back();
    };
    EXPECT_EQ(at(1.3)["ui"]["panels"]["failPanel"], false) << "the death clip plays first";
    EXPECT_EQ(at(0.6)["character"]["clip"], "die");
    EXPECT_EQ(at(1.7)["ui"]["panels"]["failPanel"], true);
    EXPECT_EQ(at(1.7)["ui"]["panels"]["rebornBtn"], true);
    EXPECT_EQ(at(1.7)["ui"]["panels"]["restartBtn"], false);
    EXPECT_EQ(at(2.7)["ui"]["texts"]["restartNumber"], "3");
    EXPECT_EQ(at(3.7)["ui"]["texts"]["restartNumber"], "2");
    EXPECT_EQ(at(4.7)["ui"]["texts"]["restartNumber"], "1");
    EXPECT_EQ(at(5.3)["ui"]["panels"]["restartBtn"], false);
    EXPECT_EQ(at(5.7)["ui"]["panels"]["restartBtn"], true);
    EXPECT_EQ(at(5.7)["ui"]["texts"]["failStageText"], "Stage 4");
}

TEST_F(RunScenarioTest, RevivalResumesFromTheSpotOfDeathAfterTheCountdown) {
    const std::string stage4 = "--set MyGameLogic.editorMode=true --set MyGameLogic.editorStage=4";
    // A first run without the revive press, made just to learn when and where the runner dies.
    const auto probe = Play(kStart, 0.6, 12, 0.1, stage4);
    const json* dead = FirstDead(probe);
    ASSERT_NE(dead, nullptr);
    const double t0 = (*dead)["t"].get<double>();
    const double deathZ = Z(*dead);

    json events = kStart;
    // Two seconds after the death the fail panel is already up, as the countdown test shows, so
    // the button can take the press.
    events.push_back({{"t", t0 + 2.0}, {"press", "rebornBtn"}});
    const auto lines = Play(events, t0 + 2.2, t0 + 7.0, 0.1, stage4);
    // Takes a time on the run's own clock, not an offset from the death.
    auto at = [&](double t) -> const json& {
        for (const auto& l : lines)
            if (l["t"].get<double>() >= t - 1e-6) return l;
        return lines.back();
    };
    const json& counting = at(t0 + 3.0);
    EXPECT_EQ(counting["ui"]["panels"]["failPanel"], false);
    EXPECT_EQ(counting["character"]["m_bStart"], false) << "standing still during 3-2-1";
    EXPECT_NEAR(Z(counting), deathZ, 0.2);
    EXPECT_EQ(counting["logic"]["rebornTime"], 0);
    const json& resumed = at(t0 + 5.4);
    EXPECT_EQ(resumed["character"]["m_bStart"], true) << "running again about 3 s after the revive press";
    const json& later = at(t0 + 6.4);
    // At about 5 units a second the runner covers some 5 in this second; asking for 3 leaves room
    // for a slow start.
    EXPECT_GT(Z(later), Z(resumed) + 3.0) << "runs on from where it died";
    EXPECT_EQ(later["character"]["clip"], "run");
}

TEST_F(RunScenarioTest, RestartReturnsToTheStartPointWithFreshFood) {
    const std::string stage4 = "--set MyGameLogic.editorMode=true --set MyGameLogic.editorStage=4";
    const auto probe = Play(kStart, 0.6, 12, 0.1, stage4);
    const json* dead = FirstDead(probe);
    ASSERT_NE(dead, nullptr);
    const double t0 = (*dead)["t"].get<double>();
    json events = kStart;
    // The restart button comes up between 5.3 and 5.7 s after the death, so an earlier press would
    // find no button.
    events.push_back({{"t", t0 + 6.0}, {"press", "restartBtn"}});
    const auto lines = Play(events, t0 + 6.5, t0 + 6.5, 1, stage4);
    ASSERT_EQ(lines.size(), 1u);
    const json& l = lines[0];
    EXPECT_NEAR(Z(l), -3.0, 0.05);
    EXPECT_NEAR(X(l), 0.0, 0.05);
    EXPECT_EQ(l["logic"]["m_curStageFood"], 200);
    EXPECT_EQ(l["logic"]["m_curStage"], 4);
    EXPECT_EQ(l["ui"]["panels"]["startPanel"], true);
    EXPECT_EQ(l["ui"]["panels"]["failPanel"], false);
    EXPECT_EQ(l["camera"]["wantedDistance"], 12);
    EXPECT_EQ(l["character"]["m_bAngry"], false);
    EXPECT_EQ(l["character"]["clip"], "idle");
}

TEST_F(RunScenarioTest, SettingsPressedByNameWorkWithAFileWhereTheDataFolderShouldBe) {
    // A plain file stands where the data folder is expected, so nothing can be stored beneath it.
    // The script and the error log go to the fixture's own folder, which is why this test calls
    // RunGame itself.
    const auto notAFolder = data.Path() / "not-a-folder";
    std::ofstream(notAFolder) << "x";
    const json events = json::array({{{"t", 0.2}, {"press", "setBtn"}},
                                     {{"t", 0.4}, {"press", "musicToggle"}},
                                     {{"t", 0.6}, {"dump", true}},
                                     {{"t", 0.7}, {"press", "setBtn"}},
                                     {{"t", 0.8}, {"press", "startBtn"}},
                                     {{"t", 1.5}, {"dump", true}}});
    const auto run = mp::test::RunGame("--seconds 1.6 --data-dir " + notAFolder.string() + " --script " +
                                           mp::test::WriteScript(data.Path(), events),
                                       data.Path() / "err.txt");
    ASSERT_EQ(run.exitCode, 0);
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["ui"]["panels"]["setPanel"], true);
    EXPECT_EQ(lines[0]["ui"]["musicToggle"], true);
    EXPECT_EQ(lines[1]["ui"]["panels"]["setPanel"], false);
    EXPECT_EQ(lines[1]["character"]["m_bStart"], true) << "the game plays on with its settings in memory";
    std::istringstream err(run.err);
    int settingsLines = 0;
    // Counts lines, not occurrences. Exactly one is wanted: the trouble has to be reported, but
    // not again when the toggle changes a setting.
    for (std::string line; std::getline(err, line);) settingsLines += line.find("settings") != std::string::npos;
    EXPECT_EQ(settingsLines, 1) << run.err;
}
