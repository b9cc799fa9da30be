// Every packaged stage built from the real scene and templates: each piece faces the way its turns send
// the road, and starts on the floor of the piece before it (a turn's floor included).
#include "GameWorld.h"

#include "level/MyGameStage.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mp;

namespace {
// The tokens of every packaged stage, in order.
std::vector<std::vector<std::string>> PackagedStages() {
    std::ifstream in(std::filesystem::path(MP_ASSET_DIR) / "Configs" / "stage.json");
    const auto table = nlohmann::json::parse(in);
    std::vector<std::vector<std::string>> stages;
    for (int stage = 1; table.contains("stage_" + std::to_string(stage)); ++stage) {
        const std::string list = table["stage_" + std::to_string(stage)].get<std::string>() + ",";
        std::vector<std::string>& tokens = stages.emplace_back();
        for (size_t start = 0, comma; (comma = list.find(',', start)) != std::string::npos; start = comma + 1)
            tokens.push_back(list.substr(start, comma - start));
    }
    return stages;
}

// Whether a world point lies on the top face of a piece's floor box (seen from above), within `slack`.
bool OnFloor(SceneObject& piece, Vec3 world, float slack = 0.01f) {
    SceneObject* floor = piece.Find("Floor");
    if (!floor) return false;
    const Vec3 local = floor->GetTransform().InverseTransformPoint(world);
    const Vec3 scale = floor->GetTransform().LossyScale();
    return std::abs(local.x) * scale.x <= 0.5f * scale.x + slack && std::abs(local.z) * scale.z <= 0.5f * scale.z + slack &&
           std::abs(local.y - 0.5f) * scale.y <= slack;
}

// Points across an end of a straight piece's floor, on its top face: `end` is +1 for the front, -1 for the back.
std::vector<Vec3> EdgeOf(SceneObject& piece, float end) {
    const Transform& floor = piece.Find("Floor")->GetTransform();
    std::vector<Vec3> points;
    for (float across : {-0.45f, 0.0f, 0.45f}) points.push_back(floor.TransformPoint({across, 0.5f, 0.5f * end}));
    return points;
}

Vec3 Flat(Vec3 v) { return glm::normalize(Vec3(v.x, 0, v.z)); }
bool IsTurn(const std::string& token) { return token == "Z-L" || token == "Z-R"; }
} // namespace

TEST(RoadTurnsTest, EveryPackagedRoadHeadsWhereItsTurnsSendItAndEachPieceStartsOnTheOneBefore) {
    const auto stages = PackagedStages();
    ASSERT_FALSE(stages.empty());
    bool sawLeft = false, sawRight = false;
    test::GameWorld g;
    g.Frame();
    MyGameStage* stage = MyGameStage::Instance();
    for (size_t n = 0; n < stages.size(); ++n) {
        const std::vector<std::string>& tokens = stages[n];
        stage->GenStage(static_cast<int>(n + 1));
        ASSERT_EQ(stage->m_listRoads.size(), tokens.size()) << "stage " << n + 1;
        Vec3 heading(0, 0, 1);
        for (size_t i = 0; i < tokens.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "stage " << n + 1 << ", piece " << i << " " << tokens[i]);
            SceneObject& piece = *stage->m_listRoads[i];
            ASSERT_NE(piece.Find("Floor"), nullptr);
            EXPECT_LT(glm::length(Flat(piece.GetTransform().Forward()) - heading), 1e-4f)
                << "a piece faces the way the road goes when it is laid (a turn piece too)";
            if (i > 0) {
                SceneObject& before = *stage->m_listRoads[i - 1];
                if (!IsTurn(tokens[i])) {
                    for (const Vec3& p : EdgeOf(piece, -1)) EXPECT_TRUE(OnFloor(before, p)) << "it starts where the piece before ends";
                } else if (!IsTurn(tokens[i - 1])) {
                    for (const Vec3& p : EdgeOf(before, +1)) EXPECT_TRUE(OnFloor(piece, p)) << "the road before ends on the turn's floor";
                }
            }
            if (tokens[i] == "Z-L") {
                heading = Vec3(-heading.z, 0, heading.x);  // left of (x, z) seen from above, +z ahead, +x right
                sawLeft = true;
            } else if (tokens[i] == "Z-R") {
                heading = Vec3(heading.z, 0, -heading.x);
                sawRight = true;
            }
        }
    }
    EXPECT_TRUE(sawLeft && sawRight) << "the stages have turns of both kinds";
}
