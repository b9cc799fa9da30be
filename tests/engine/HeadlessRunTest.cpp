// The game binary run headless on a small scene: dump lines, determinism, exit codes.
#include "GameRun.h"
#include "TestWorld.h"

#include "engine/core/Log.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Script.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace {
// Puts the fixtures folder in front of the arguments, so each case below lists just what it
// varies. The trailing space keeps that path apart from the first argument.
mp::test::GameRun RunGame(const std::string& args) {
    return mp::test::RunGame("--assets " + std::string(MP_TEST_FIXTURES) + " " + args);
}
// Wraps the text in a GameRun with a dummy exit code of 0, purely to reuse its Lines() parsing.
std::vector<nlohmann::json> Lines(const std::string& out) { return mp::test::GameRun{0, out}.Lines(); }
} // namespace

TEST(HeadlessRunTest, ScriptedRunPrintsDumpLinesAndIsDeterministic) {
    mp::test::TempDir data;
    // Both runs share this data folder, so the second starts with whatever the first left there
    // and must still print the same text.
    const std::string args = "--seconds 2 --script " + std::string(MP_TEST_FIXTURES) + "/script.json --data-dir " + data.Path().string();
    const mp::test::GameRun first = RunGame(args);
    ASSERT_EQ(first.exitCode, 0);
    const auto lines = Lines(first.out);
    ASSERT_EQ(lines.size(), 2u) << "the dump at t=2 falls after the last of the 120 frames";
    EXPECT_EQ(lines[0]["frame"], 0);
    // 120 frames in 2 seconds is 60 per second, so the dump at t=1 lands on frame 60. The frames
    // are numbered 0 to 119, and t=2 would need frame 120.
    EXPECT_EQ(lines[1]["frame"], 60);
    EXPECT_NEAR(lines[1]["t"].template get<double>(), 1.0, 1e-6);
    // 45 degrees per second of roll for one second.
    EXPECT_NEAR(lines[1]["windmill"]["euler"][2].template get<double>(), 45.0, 0.01);
    EXPECT_EQ(lines[1]["windmill"]["degreesPerSecond"], nlohmann::json::array({0.0, 0.0, 45.0}));
    const mp::test::GameRun second = RunGame(args);
    EXPECT_EQ(second.out, first.out);
}

TEST(HeadlessRunTest, BadInputExitsNonZero) {
    mp::test::TempDir dir;
    // Returns the path it wrote, so the script files are created while the table below is being
    // initialised, before the first run.
    const auto write = [&](const char* name, const char* text) {
        std::ofstream(dir.Path() / name) << text;
        return (dir.Path() / name).string();
    };
    struct Case {
        std::string args;
        int exitCode;
    };
    // Code 1 goes with refused arguments, 2 with an override whose target does not exist, and 3
    // with a script that cannot be used. The three written files are valid JSON, so it is their
    // content that has to be rejected.
    const Case cases[] = {
        {"--frames x", 1},
        {"--bogus", 1},
        {"--frames 1 --ads loud", 1},
        {"--frames 1 --set Nobody.field=1", 2},
        {"--frames 1 --script " + write("a.json", "{\"t\":1}"), 3},
        {"--frames 1 --script " + write("b.json", "[{\"t\":0,\"jump\":true}]"), 3},
        {"--frames 5 --script " + write("c.json", "[{\"t\":0,\"press\":\"noSuchButton\"}]"), 3},
        {"--frames 1 --script " + (dir.Path() / "missing.json").string(), 3},
        {"--frames 1 --script " + dir.Path().string(), 3},
        {"--seconds 1e300", 1},
        {"--dt 1e-20", 1},
        {"--dt nan", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(RunGame(c.args + " --data-dir " + dir.Path().string()).exitCode, c.exitCode);
    }
}

TEST(HeadlessRunTest, QuitEndsTheRunAndSetChangesAField) {
    mp::test::TempDir dir;
    // The first dump and the quit share t=0.5, so the dump must still print before the run ends.
    // The dump at t=1 must not, which leaves one line.
    std::ofstream(dir.Path() / "q.json") << R"([{"t":0.5,"dump":true},{"t":0.5,"quit":true},{"t":1,"dump":true}])";
    const mp::test::GameRun run = RunGame("--seconds 5 --set Windmill/Rotator.degreesPerSecond=[0,0,90] --script " + (dir.Path() / "q.json").string() +
                            " --data-dir " + dir.Path().string());
    ASSERT_EQ(run.exitCode, 0);
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u);
    // The override doubles the fixture's 45 degrees per second: 90 for half a second is 45
    // degrees.
    EXPECT_NEAR(lines[0]["windmill"]["euler"][2].template get<double>(), 45.0, 0.01);
}

TEST(HeadlessRunTest, AFolderGivenAsTheScriptSaysSo) {
    mp::test::TempDir dir;
    mp::Options options;
    options.script = dir.Path().string();
    std::vector<mp::ScriptEvent> events;
    mp::LogCapture capture;
    // Called inside the test process, not through the binary, so that LogCapture can see the
    // message.
    EXPECT_FALSE(mp::GameHost::ReadScript(options, events));
    EXPECT_TRUE(capture.Contains(dir.Path().string() + " is a folder, not a file", mp::LogLevel::Error));
}
