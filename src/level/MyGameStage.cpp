// Road building: stage table parsing and the layout of pieces, turns and the finish area.
#include "level/MyGameStage.h"

#include "engine/assets/Fields.h"
#include "engine/assets/JsonText.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/scene/VariantPicker.h"
#include "finish/MySandBag.h"
#include "ui/MainUI.h"

using namespace mp;

// Loads a table of stages once, then lays a chosen stage out as a chain of road pieces. GenStage
// is the way in: it stores the stage index, removes the old pieces and lets GenRoads walk the
// tokens with a running position, direction and yaw. The end and finish objects are placed where
// that walk stops, and the sandbag and distance slider are updated after them. OnCreate has to run
// first, because StageTokens returns nothing until the table is loaded. A token that names no
// piece is reported at load and skipped at build, so the road gets shorter instead of failing.
MP_REGISTER_COMPONENT(MyGameStage);
MP_SCENE_NEEDS(MyGameStage);

namespace {
// Directions are compared with a small tolerance, so a rounding error in a component does not stop
// a turn from being recognised.
bool Approximately(const Vec3& a, const Vec3& b) { return glm::length(a - b) < 1e-5f; }

Quat Yaw(float degrees) { return EulerToQuat({0, degrees, 0}); }
} // namespace

void MyGameStage::OnCreate() {
    // The base class part runs before the early returns below, so it happens even when the table
    // cannot be read.
    SingletonComponent::OnCreate();
    // The table is read once per launch.
    auto text = LoadAsset<TextAsset>("Configs/stage");
    if (!text) {
        Log::Error("the stage table \"Configs/stage\" could not be read; every road will be empty");
        return;
    }
    std::string error;
    m_stageData = ParseJsonText(text->text, error);
    if (m_stageData.is_discarded() || !m_stageData.is_object()) {
        // An empty error here means the text parsed but its top level is not an object, so the
        // message has to supply its own reason.
        Log::Error("the stage table \"Configs/stage\" " + (error.empty() ? std::string("is not a JSON object") : "is " + error) +
                   "; every road will be empty");
        m_stageData = nlohmann::json();
        return;
    }
    // This must be set before ReportMalformed, which reads tokens through StageTokens and would
    // get an empty list for every stage otherwise.
    m_tableLoaded = true;
    while (m_stageData.contains("stage_" + std::to_string(m_stageCount + 1))) ++m_stageCount;
    ReportMalformed();
}

void MyGameStage::ReportMalformed() const {
    const std::string table = "Configs/stage";
    for (auto it = m_stageData.begin(); it != m_stageData.end(); ++it) {
        const std::string& key = it.key();
        int number = 0;
        // Accepts "stage_7" but not "stage_", "stage_07" or "stage_7b". The length limit leaves at
        // most nine digits, so the largest number is 999999999 and std::stoi cannot overflow an
        // int.
        const bool numbered = key.size() > 6 && key.compare(0, 6, "stage_") == 0 && key[6] != '0' &&
                              key.find_first_not_of("0123456789", 6) == std::string::npos && key.size() < 16;
        if (numbered) number = std::stoi(key.substr(6));
        // Stages count only up to the first gap: with stage_1, stage_2 and stage_4 present,
        // m_stageCount is 2 and stage_4 is reported here.
        if (!numbered || number > m_stageCount) {
            Log::Warning(table + ": \"" + key + "\" is not one of the stages stage_1..stage_" + std::to_string(m_stageCount) +
                         "; ignored");
            continue;
        }
        if (!it->is_string()) {
            Log::Warning(table + ": " + key + ": expected a string of road tokens, got " + it->type_name() + "; the road is empty");
            continue;
        }
        const std::vector<std::string> tokens = StageTokens(number);
        for (size_t i = 0; i < tokens.size(); ++i) {
            const std::string& token = tokens[i];
            const size_t dash = token.find('-');
            std::string problem;
            if (dash == std::string::npos) problem = "has no \"-\" between group and road";
            else if (token.find_first_of(" \t\r\n") != std::string::npos) problem = "holds white space";
            else {
                // The token is cut up the same way as in GenRoads, so the path checked here is the
                // one the build will ask for.
                const size_t second = token.find('-', dash + 1);
                const std::string road = token.substr(dash + 1, second == std::string::npos ? std::string::npos : second - dash - 1);
                const std::string path = "Elements/Roads/Group_" + token.substr(0, dash) + "/Road_" + road;
                if (AssetDatabase::Get().Resolve(path, TemplateAsset::Extensions()).empty()) problem = "names no road piece (" + path + ")";
            }
            if (!problem.empty())
                Log::Warning(table + ": " + key + ": token " + std::to_string(i) + " \"" + token + "\" " + problem + "; skipped");
        }
    }
}

int MyGameStage::stageCount() const { return m_tableLoaded ? m_stageCount : 0; }

// Returns the exact axis constants, not a rotated vector, so rounding does not build up over many
// turns. Four right turns from forward give right, back, left and forward again.
Vec3 MyGameStage::TurnRoadDir(int roadDir, Vec3 dir) {
    const Vec3 forward = axis::Forward, right = axis::Right, back = -axis::Forward, left = -axis::Right;
    if (roadDir == 1) {
        if (Approximately(dir, forward)) return right;
        if (Approximately(dir, right)) return back;
        if (Approximately(dir, back)) return left;
        if (Approximately(dir, left)) return forward;
    } else if (roadDir == -1) {
        if (Approximately(dir, forward)) return left;
        if (Approximately(dir, left)) return back;
        if (Approximately(dir, back)) return right;
        if (Approximately(dir, right)) return forward;
    }
    return dir;
}

std::vector<std::string> MyGameStage::StageTokens(int stageNumber) const {
    if (!m_tableLoaded) return {};
    auto entry = m_stageData.find("stage_" + std::to_string(stageNumber));
    if (entry == m_stageData.end()) {
        // A stage the table lacks is built as stage 1.
        if (stageNumber == 1) return {};
        // The fallback goes one level deep at most, since a missing stage 1 has already returned
        // above. An entry that exists but is not a string does not fall back; it gives an empty
        // road.
        return StageTokens(1);
    }
    if (!entry->is_string()) return {};
    const std::string text = entry->get<std::string>();
    std::vector<std::string> tokens;
    if (text.empty()) return tokens;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // Empty parts are kept so that indexes match positions in the text: "1-2,,1-3" gives three
        // tokens, the middle one empty. That one has no dash and is skipped later.
        tokens.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return tokens;
}

void MyGameStage::ClearRoads() {
    for (auto& piece : m_listRoads) GetWorld().DestroyNow(piece.Get());
    m_listRoads.clear();
}

void MyGameStage::GenRoads() {
    // The effects are switched off on each build, so those shown by ShowLihuaEffects do not carry
    // over into the next road.
    if (lihuaEffect1) lihuaEffect1->SetActive(false);
    if (lihuaEffect2) lihuaEffect2->SetActive(false);

    const std::vector<std::string> tokens = StageTokens(m_curStage + 1);
    // These three are the state of the walk: the position of the last piece, the direction of
    // travel and the matching yaw in degrees. A turn must change direction and yaw together, or
    // pieces would face away from the road.
    Vec3 p = roadStartPos;
    Vec3 d = axis::Forward;
    float a = 0;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        const size_t dash = token.find('-');
        if (dash == std::string::npos) continue;  // malformed: skipped, its index still counts
        const std::string group = token.substr(0, dash);
        const size_t secondDash = token.find('-', dash + 1);
        // Only the part between the first and second dash names the road, so "Z-L-3" loads Road_L
        // of Group_Z and the rest is ignored.
        const std::string road = token.substr(dash + 1, secondDash == std::string::npos ? std::string::npos : secondDash - dash - 1);

        auto asset = LoadAsset<TemplateAsset>("Elements/Roads/Group_" + group + "/Road_" + road);
        // A piece that cannot be loaded leaves position and direction untouched. The next piece
        // closes the gap, and a missing turn leaves the road straight.
        if (!asset) continue;
        SceneObject* piece = SceneLoader::Instantiate(GetWorld(), *asset, &Owner(), true);
        if (!piece) continue;
        piece->SetName(piece->Name() + "_" + std::to_string(i));
        // Each placed piece shows a scenery look of its own, the same every time this stage is built.
        uint64_t look = 0;
        // The number packs the stage, token index and picker count into separate bits. The third
        // picker of token 2 in the first stage gets (1 << 32) | (2 << 8) | 2 = 4294967810. The
        // count has eight bits before it would run into the index.
        for (VariantPicker* picker : piece->GetComponentsInChildren<VariantPicker>(true))
            picker->Pick((static_cast<uint64_t>(m_curStage + 1) << 32) | (static_cast<uint64_t>(i) << 8) | look++);

        const bool turnGroup = group == "Z";
        // The step is taken before placing, so the first piece stands one step beyond
        // roadStartPos.
        p += d * (turnGroup ? zroadSize : roadSize);
        piece->GetTransform().SetPosition(p);
        piece->GetTransform().SetLocalRotation(Yaw(a));
        m_listRoads.emplace_back(piece);

        if (turnGroup && (road == "L" || road == "R")) {
            const bool leftTurn = road == "L";
            a += leftTurn ? -90.0f : 90.0f;
            // The exit of a turn is offset from its centre. With the default sizes, a right turn
            // centred 27 ahead gives q at 32.1 ahead, then p 3.9 to the left of that. The next
            // ordinary piece steps 18 to the right and lands 14.1 right, 32.1 ahead.
            const Vec3 q = p + d * zroadOffsetZ;
            const Vec3 turned = TurnRoadDir(leftTurn ? -1 : 1, d);
            p = q - turned * zroadOffsetX;
            d = turned;
        }
    }
    if (endPlant) {
        endPlant->GetTransform().SetPosition(p + d * roadSize);
        endPlant->GetTransform().SetLocalRotation(Yaw(a));
    }
    if (finishPlant && endPlant) {
        // The finish is measured from the end object's new position, so the end object must be
        // moved first.
        finishPlant->GetTransform().SetPosition(endPlant->GetTransform().Position() + d * finishSize);
        finishPlant->GetTransform().SetLocalRotation(Yaw(a));
    }
    if (sandBgPoint && MySandBag::Exists()) MySandBag::Instance()->SetPosition(sandBgPoint->GetTransform().Position());
    if (MainUI* ui = MainUI::Instance()) ui->UpdateDistanceSlider();
}

void MyGameStage::GenStage(int stage) {
    m_curStage = stage - 1;
    // GenRoads only appends to m_listRoads, so without this the old pieces would stay in the world
    // and in the count.
    ClearRoads();
    GenRoads();
}

void MyGameStage::ShowLihuaEffects() {
    if (lihuaEffect1) lihuaEffect1->SetActive(true);
    if (lihuaEffect2) lihuaEffect2->SetActive(true);
}

void MyGameStage::AddToDump(nlohmann::json& section) {
    section["roadCount"] = roadCount();
    section["stageCount"] = stageCount();
    nlohmann::json roads = nlohmann::json::array();
    for (const auto& piece : m_listRoads) {
        // Pieces destroyed elsewhere are left out here but still counted by roadCount, so the
        // array can be shorter than that number.
        if (!piece) continue;
        const Vec3 pos = piece->GetTransform().Position();
        roads.push_back({{"name", piece->Name()},
                         {"position", FieldCodec<Vec3>::Write(pos)},
                         {"yaw", piece->GetTransform().EulerAngles().y}});
    }
    section["roads"] = roads;
    if (endPlant) section["endPlantPosition"] = FieldCodec<Vec3>::Write(endPlant->GetTransform().Position());
    if (finishPlant) section["finishPlantPosition"] = FieldCodec<Vec3>::Write(finishPlant->GetTransform().Position());
}
