// Headless runs of the real game through the shop: buying with a stage's winnings, wearing the skin after a
// restart, and a kill right after a purchase.
#include "GameRun.h"
#include "TestWorld.h"

#include "engine/store/Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using nlohmann::json;

namespace {

// Runs the game binary headless as a separate process, feeds it a script of timed events and
// checks the JSON lines it prints at each dump. The fixture holds one temporary data folder for
// the whole test, so a second run in the same test starts from what the first one stored, which is
// how a restart is played. The first test goes through Play, which waits for a normal exit. The
// second starts the process itself with fork and execl, because it has to kill it in the middle of
// the script and then read the settings left on disk.
class ShopScenarioTest : public ::testing::Test {
protected:
    // A bad exit code is recorded with EXPECT, since ASSERT needs a function returning void. The
    // lines come back even then, so callers check how many there are before they index them.
    std::vector<json> Play(const json& events) {
        const auto run = mp::test::RunGame("--data-dir " + data.Path().string() + " --script " + mp::test::WriteScript(data.Path(), events));
        EXPECT_EQ(run.exitCode, 0);
        return run.Lines();
    }
    // Has to run before the game is started on the same folder; Save puts the purse on disk where
    // the new process reads it.
    void StorePurse(int gold) {
        auto s = mp::Settings::Open(data.Path());
        s->SetInt("curgold", gold);
        s->Save();
    }
    // Matches on idx alone, so it cannot tell tabs apart: the script must switch to the wanted tab
    // before the dump. A missing cell gives a JSON null.
    static json Cell(const json& line, int idx) {
        for (const json& c : line["shop"]["cells"])
            if (c["idx"] == idx) return c;
        return nullptr;
    }
    mp::test::TempDir data;
};

// The tab and skin bought below: the second clothes skin, sold for gold.
constexpr int kTab = 1, kIdx = 1;
// Spells out kTab and kIdx by hand in the form ShopItem_tab_idx, so it has to change together with
// them.
const std::string kCell = "ShopItem_1_1";

// Stage 1 run straight with steady taps, its result paid, then the shop: the purse a won stage leaves.
json WinStageOneThen(const json& after) {
    json events = json::array({{{"t", 0.5}, {"press", "startBtn"}}});
    // Steps of 0.25 s from 1.0 up to, but not including, 44 give 172 taps, the last one pressed at
    // 43.75 and released at 43.8.
    for (double t = 1.0; t < 44; t += 0.25) {
        events.push_back({{"t", std::round(t * 100) / 100}, {"down", {0.5, 0.3}}});
        // 0.05 has no exact binary form, so the sum is rounded to hundredths to keep times such as
        // 1.05 free of stray digits.
        events.push_back({{"t", std::round((t + 0.05) * 100) / 100}, {"up", {0.5, 0.3}}});
    }
    // Dumped before nextBtn is pressed, so the first line of output is the won stage with its pay;
    // dumps asked for in `after` start at the second line.
    events.push_back({{"t", 44.5}, {"dump", true}});
    events.push_back({{"t", 45}, {"press", "nextBtn"}});
    for (json e : after) {
        // Times in `after` count from the press of nextBtn: 0.3 becomes 45.3. The loop works on
        // copies, so the caller's list is unchanged.
        e["t"] = e["t"].get<double>() + 45;
        events.push_back(e);
    }
    return events;
}

TEST_F(ShopScenarioTest, SkinBoughtWithAStagesWinningsIsWornAndOwnedAfterARestart) {
    // The first tap on the cell buys the skin and the second wears it. The four dumps are the
    // result at 44.5, the tab before buying at 45.7, the purchase at 46.1 and the closed shop at
    // 46.7.
    const auto first = Play(WinStageOneThen(json::array({{{"t", 0.3}, {"press", "shopBtn"}},
                                                          {{"t", 0.6}, {"press", "Tab1"}},
                                                          {{"t", 0.7}, {"dump", true}},
                                                          {{"t", 0.9}, {"press", kCell}},
                                                          {{"t", 1.1}, {"dump", true}},
                                                          {{"t", 1.3}, {"press", kCell}},
                                                          {{"t", 1.5}, {"press", "shopCloseBtn"}},
                                                          {{"t", 1.7}, {"dump", true}}})));
    ASSERT_EQ(first.size(), 4u);
    ASSERT_TRUE(first[0]["character"]["m_bSuccess"].get<bool>()) << "stage 1 is won";
    const int purse = first[0]["logic"]["m_curGold"];
    const json before = Cell(first[1], kIdx);
    ASSERT_EQ(before["atype"], 1);
    const int price = before["avalue"];
    ASSERT_LE(price, purse) << "one won stage buys the first skin for sale";
    EXPECT_EQ(first[1]["logic"]["m_curStage"], 2);
    EXPECT_EQ(before["active"], "UI/Shop_Gold");
    EXPECT_EQ(first[2]["logic"]["m_curGold"], purse - price);
    EXPECT_EQ(first[2]["ui"]["texts"]["goldText"], std::to_string(purse - price));
    EXPECT_EQ(Cell(first[2], kIdx)["state"], "UI/Font/Unlock");
    EXPECT_EQ(first[2]["character"]["m_curClothes"], "clothes_1") << "bought, not yet worn";
    EXPECT_EQ(first[3]["character"]["m_curClothes"], "clothes_2");
    EXPECT_EQ(first[3]["shop"]["open"], false);

    // Same folder, no stage played: the dump at 0.2 comes before the shop is opened, so the
    // clothes it shows come from the stored state at start-up.
    const auto second = Play(json::array({{{"t", 0.2}, {"dump", true}}, {{"t", 0.3}, {"press", "shopBtn"}},
                                           {{"t", 0.5}, {"press", "Tab1"}}, {{"t", 0.7}, {"dump", true}}}));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(second[0]["character"]["m_curClothes"], "clothes_2");
    EXPECT_EQ(second[0]["logic"]["m_curGold"], purse - price);
    EXPECT_EQ(second[0]["shop"]["saveData"]["tab_1"], kIdx);
    EXPECT_EQ(second[0]["shop"]["saveData"]["am_1-1"], 1);
    EXPECT_EQ(second[1]["shop"]["preview"]["clothes"], "clothes_2");
    EXPECT_EQ(Cell(second[1], kIdx)["state"], "UI/Font/Use");
    EXPECT_EQ(Cell(second[1], kIdx)["base"], "UI/Shop_UseBG");
}

// Reads the game's dump lines as they come and kills it with SIGKILL right after the one that follows the
// purchase, while the script still has a long way to go.
TEST_F(ShopScenarioTest, KillRightAfterAPurchaseLeavesPurseAndSkinConsistent) {
    const int purse = 1000;
    StorePurse(purse);
    const std::string script = mp::test::WriteScript(
        data.Path(), json::array({{{"t", 0.3}, {"press", "shopBtn"}}, {{"t", 0.6}, {"press", "Tab1"}},
                                  {{"t", 0.9}, {"press", kCell}}, {{"t", 1.0}, {"dump", true}}, {{"t", 900}, {"quit", true}}}));
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        const std::string dir = data.Path().string();
        execl(MP_GAME_BINARY, MP_GAME_BINARY, "--headless", "--data-dir", dir.c_str(), "--script", script.c_str(), nullptr);
        // Reached only if execl fails. _exit ends the child without running the exit handlers and
        // buffers it copied from the test process.
        _exit(127);
    }
    // The parent must give up its own write end, or read would never see the end of the stream and
    // the test would hang if the game died before printing a line.
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    // SIGKILL cannot be caught, so no shutdown code gets to save: whatever is on disk was written
    // by the purchase itself or earlier.
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(out[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the game ended by itself before the kill";
    const json dumped = json::parse(line);
    const int price = Cell(dumped, kIdx)["avalue"];
    ASSERT_EQ(dumped["logic"]["m_curGold"], purse - price) << "the purchase happened before the kill";

    // Opened after waitpid, when the game can no longer write. The defaults turn a missing value
    // into a failed comparison.
    auto stored = mp::Settings::Open(data.Path());
    EXPECT_EQ(stored->GetInt("curgold", -1), purse - price);
    const json state = json::parse(stored->GetString("ShopSave", "{}"));
    EXPECT_EQ(state.value("am_1-1", 0), 1);
}

} // namespace
