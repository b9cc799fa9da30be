// The settings panel through the binary: the gear opens it; the gear again, its close button or a tap
// beside its window closes it, each with the click sound; a tap on the window itself keeps it open.
#include "GameRun.h"
#include "TestWorld.h"

#include <gtest/gtest.h>

using nlohmann::json;

TEST(SettingsPanelScenarioTest, TheGearItsCloseButtonAndATapBesideTheWindowCloseItATapOnTheWindowDoesNot) {
    struct Case {
        const char* what;
        json close;  // events at 1.0 s, after the gear opened the panel at 0.5 s
        bool openAfter;
    } cases[] = {
        {"gear", json::array({{{"t", 1.0}, {"press", "setBtn"}}}), false},
        {"close button", json::array({{{"t", 1.0}, {"press", "setCloseBtn"}}}), false},
        {"beside the window", json::array({{{"t", 1.0}, {"down", {0.5, 0.12}}}, {{"t", 1.05}, {"up", {0.5, 0.12}}}}), false},
        {"on the window's title", json::array({{{"t", 1.0}, {"down", {0.5, 0.71}}}, {{"t", 1.05}, {"up", {0.5, 0.71}}}}), true},
    };
    for (const Case& c : cases) {
        mp::test::TempDir data;
        json events = json::array({{{"t", 0.5}, {"press", "setBtn"}}, {{"t", 0.8}, {"dump", true}}});
        for (const auto& e : c.close) events.push_back(e);
        events.push_back({{"t", 1.5}, {"dump", true}});
        const auto run = mp::test::RunGame("--data-dir " + data.Path().string() + " --script " + mp::test::WriteScript(data.Path(), events));
        ASSERT_EQ(run.exitCode, 0) << c.what;
        const auto lines = run.Lines();
        ASSERT_EQ(lines.size(), 2u) << c.what;
        EXPECT_EQ(lines[0]["ui"]["panels"]["setPanel"], true) << c.what;
        EXPECT_EQ(lines[1]["ui"]["panels"]["setPanel"], c.openAfter) << c.what;
        const json& sounds = lines[1]["sounds"];
        EXPECT_EQ(std::find(sounds.begin(), sounds.end(), "btnclick") != sounds.end(), !c.openAfter) << c.what << ": " << sounds.dump();
        EXPECT_EQ(lines[1]["ui"]["panels"]["startPanel"], true) << c.what << ": the tap went nowhere else";
    }
}
