// The level tools: the stage checker on the packaged content and on small broken tables, one line per
// finding; stage maps drawn where the stage lies, with the bot's path over them.
#include "GameRun.h"
#include "TestWorld.h"

#include "bot/StageMap.h"
#include "engine/render/Texture.h"
#include "engine/runner/Options.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace mp::test {
namespace {

TEST(StageCheckTest, ThePackagedStagesHaveNoFindings) {
    TempDir data;
    const auto run = RunGame("--data-dir " + data.Path().string() + " --check-stages");
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_TRUE(run.Lines().empty()) << run.out;
}

// A piece of the 6-wide road, 18 long, with what the case adds.
std::string Piece(const std::string& floorAndWalls, const std::string& more = "") {
    return R"({"name":"Road_1","children":[)" + floorAndWalls +
           R"(,{"name":"Trigger_Road","tag":"Trigger_Road","position":[0,1.5,0],"components":[{"type":"BoxCollider","size":[6,3,18],"isTrigger":true}]})" +
           more + "]}";
}
const std::string kFloor = R"({"name":"Floor","position":[0,-0.3,0],"scale":[6,0.6,18],"components":[{"type":"BoxCollider"}]})";
const std::string kWalls =
    R"({"name":"WallL","position":[-3.25,0.7,0],"scale":[0.5,1.4,18],"components":[{"type":"BoxCollider"}]},)"
    R"({"name":"WallR","layer":"CameraRay","position":[3.25,0.7,0],"scale":[0.5,1.4,18],"components":[{"type":"BoxCollider"}]})";

// Two spike blocks from the walls, `gap` apart in the middle.
std::string Gap(float gap) {
    const float w = 3 - gap / 2;
    auto block = [&](const char* name, float x) {
        return std::string(R"(,{"name":")") + name + R"(","tag":"MyDeadBox_1","position":[)" + std::to_string(x) +
               R"(,0.75,-4],"components":[{"type":"BoxCollider","size":[)" + std::to_string(w) + R"(,1.5,1]}]})";
    };
    return Piece(kFloor + "," + kWalls, block("SpikeL", -3 + w / 2) + block("SpikeR", 3 - w / 2));
}

struct Broken {
    const char* name;
    const char* table;  // over the packaged pieces and the case's own group T
    std::string piece;  // Group_T/Road_1, when the case needs one
    std::set<std::pair<int, std::string>> found;  // stage and kind of every finding
    const char* says;   // a piece of the message
};

class StageCheckFindingTest : public ::testing::TestWithParam<Broken> {};

TEST_P(StageCheckFindingTest, EachFaultIsALineAndTheExitSaysSo) {
    const Broken& c = GetParam();
    TempDir data;
    const auto overlay = data.Path() / "overlay";
    std::filesystem::create_directories(overlay / "Configs");
    std::ofstream(overlay / "Configs" / "stage.json") << c.table;
    if (!c.piece.empty()) {
        std::filesystem::create_directories(overlay / "Elements" / "Roads" / "Group_T");
        std::ofstream(overlay / "Elements" / "Roads" / "Group_T" / "Road_1.json") << c.piece;
    }
    const auto run = RunGame("--data-dir " + data.Path().string() + " --assets " + overlay.string() + " --check-stages");
    EXPECT_EQ(run.exitCode, c.found.empty() ? 0 : 4) << run.out;
    std::set<std::pair<int, std::string>> found;
    std::string messages;
    for (const auto& line : run.Lines()) {
        found.insert({line["stage"].get<int>(), line["kind"].get<std::string>()});
        EXPECT_FALSE(line["message"].get<std::string>().empty());
        messages += line["message"].get<std::string>() + "\n";
    }
    EXPECT_EQ(found, c.found) << run.out;
    EXPECT_NE(messages.find(c.says), std::string::npos) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, StageCheckFindingTest,
    ::testing::Values(
        Broken{"MissingTemplate", R"({"stage_1":"A-1,Q-9,A-1"})", "", {{1, "template"}}, "no template Elements/Roads/Group_Q/Road_9"},
        Broken{"TokenWithoutDash", R"({"stage_1":"A-1,nodash,A-1"})", "", {{1, "token"}}, "token 1 \"nodash\" is not GROUP-ROAD"},
        Broken{"EmptyToken", R"({"stage_1":"A-1,,A-1"})", "", {{1, "token"}}, "token 1 \"\" is not GROUP-ROAD"},
        Broken{"StageNotAString", R"({"stage_1":"A-1","stage_2":7})", "", {{2, "token"}}, "stage_2 is not a string"},
        Broken{"MemberThatIsNoStage", R"({"stage_1":"A-1","extra":"A-1"})", "", {{0, "table"}}, "\"extra\" is not a stage"},
        Broken{"GapInTheNumbers", R"({"stage_1":"A-1","stage_3":"A-1"})", "", {{0, "table"}}, "stage_2 missing"},
        Broken{"TableNotAnObject", R"(["A-1"])", "", {{0, "table"}}, "not a JSON object"},
        // The floor stops 4 short of the next piece and the right wall is missing: the road cannot be run on.
        Broken{"PiecesThatDoNotJoin", R"({"stage_1":"A-1,T-1,A-1"})",
               Piece(R"({"name":"Floor","position":[0,-0.3,-2],"scale":[6,0.6,14],"components":[{"type":"BoxCollider"}]},)"
                     R"({"name":"WallL","position":[-3.25,0.7,0],"scale":[0.5,1.4,18],"components":[{"type":"BoxCollider"}]})"),
               {{1, "join"}, {1, "play"}}, "no wall on the runner's right"},
        // A post with no collider, in the middle of the road.
        Broken{"SolidLookWithoutCollider", R"({"stage_1":"A-1,T-1,A-1"})",
               Piece(kFloor + "," + kWalls, R"(,{"name":"Post","position":[1.5,1,5],"scale":[0.5,2,0.5],"components":[{"type":"MeshRenderer","mesh":"Meshes/Primitives/Box"}]})"),
               {{1, "solid"}}, "Post looks solid but the runner would pass through it"},
        // A coin the runner's handler would not know.
        Broken{"CoinWithoutItsComponent", R"({"stage_1":"A-1,T-1,A-1"})",
               Piece(kFloor + "," + kWalls, R"(,{"name":"Coin","tag":"MyGold","position":[2,0.9,0],"components":[{"type":"SphereCollider","radius":0.4,"isTrigger":true}]})"),
               {{1, "element"}}, "Coin: a coin without MyGold is ignored"},
        // Spikes across the whole road: no way through, and the bot dies there.
        Broken{"NoWayThrough", R"({"stage_1":"A-1,T-1,A-1"})",
               Piece(kFloor + "," + kWalls, R"(,{"name":"Gate","tag":"MyDeadBox_1","position":[0,0.75,-4],"components":[{"type":"BoxCollider","size":[6,1.5,1]}]})"),
               {{1, "way"}, {1, "play"}}, "no way through for the largest runner"},
        // Spikes leaving a gap narrower than the largest runner (1.2), and one it fits through.
        Broken{"GapNarrowerThanTheLargestRunner", R"({"stage_1":"A-1,T-1,A-1"})", Gap(1.1f), {{1, "way"}, {1, "play"}},
               "no way through for the largest runner arriving 0 s"},
        Broken{"GapTheLargestRunnerFits", R"({"stage_1":"A-1,T-1,A-1"})", Gap(2.4f), {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- stage maps ----

Options MapOptions(const std::filesystem::path& data, int stage, bool play) {
    Options o;
    o.headless = true;
    o.assetRoot = MP_ASSET_DIR;
    o.dataDir = data.string();
    o.stageMapStage = stage;
    o.autoplay = play;
    return o;
}

// Stage 2: A-1 (food down the middle), A-3, a right turn, A-2, A-1; the start pad before it.
TEST(StageMapTest, DrawsEachThingWhereItLiesSeenFromAbove) {
    TempDir data;
    bot::StageMapImage map;
    std::string error;
    ASSERT_EQ(bot::DrawStageMap(MapOptions(data.Path(), 2, false), map, error), 0) << error;
    EXPECT_GT(map.width, map.mapWidth);  // the legend beside the map
    struct Spot {
        const char* what;
        Vec3 at;
        const char* colour;
    };
    for (const Spot& s : {Spot{"food in the middle of the first piece", {0, 0, 13}, "food"},
                          Spot{"the first piece's floor beside it", {1.2f, 0, 14}, "road floor"},
                          Spot{"its right wall", {3.25f, 0, 18}, "wall the run follows"},
                          Spot{"its left wall", {-3.25f, 0, 18}, "wall"},
                          Spot{"the start pad", {0, 0, -6}, "start"},
                          Spot{"the sea beside the start", {-7, 0, 5}, "sea"},
                          // After the right turn the road runs along +X at z 50.1, to the right of the picture.
                          Spot{"the road after the turn", {18.6f, 0, 49.1f}, "road floor"},
                          Spot{"its right wall there", {18.6f, 0, 50.1f - 3.25f}, "wall the run follows"}}) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(map.At(s.at), bot::StageMapColour(s.colour));
    }
    EXPECT_TRUE(map.played.is_null());
    EXPECT_TRUE(map.trail.empty());
}

TEST(StageMapTest, TheBotsPathIsDrawnWhereItRan) {
    TempDir data;
    bot::StageMapImage map;
    std::string error;
    ASSERT_EQ(bot::DrawStageMap(MapOptions(data.Path(), 2, true), map, error), 0) << error;
    ASSERT_FALSE(map.played.is_null());
    EXPECT_EQ(map.played["result"], "won");
    ASSERT_GT(map.trail.size(), 100u);
    for (size_t i = 0; i < map.trail.size(); i += 25) {
        SCOPED_TRACE(i);
        EXPECT_EQ(map.At(map.trail[i]), bot::StageMapColour("bot path"));
    }
}

TEST(StageMapTest, WritesAPngAndRefusesAStageTheTableLacks) {
    TempDir data;
    const auto file = data.Path() / "map.png";
    EXPECT_EQ(RunGame("--data-dir " + data.Path().string() + " --stage-map 3 " + file.string()).exitCode, 0);
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPngSize(file, w, h));
    EXPECT_GT(w, 300);
    EXPECT_GT(h, 300);
    const auto missing = data.Path() / "x.png";
    EXPECT_EQ(RunGame("--data-dir " + data.Path().string() + " --stage-map 99 " + missing.string()).exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A file where the folder would have to be.
    std::ofstream(data.Path() / "afile") << "x";
    EXPECT_EQ(RunGame("--data-dir " + data.Path().string() + " --stage-map 3 " + (data.Path() / "afile" / "map.png").string()).exitCode, 1);
}

} // namespace
} // namespace mp::test
