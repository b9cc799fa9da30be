// The road builder: turns one entry of the stage table into road pieces, the finish area and the sandbag's place.
#pragma once
#include "engine/core/Math.h"
#include "game/SingletonComponent.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class MyGameStage : public mp::SingletonComponent<MyGameStage> {
    MP_COMPONENT(MyGameStage)
public:
    mp::Vec3 roadStartPos{0, 0, 0};
    float roadSize = 18;
    float zroadSize = 9;
    float zroadOffsetX = 3.9f;
    float zroadOffsetZ = 5.1f;
    float finishSize = 16;
    mp::Ref<mp::SceneObject> endPlant;
    mp::Ref<mp::SceneObject> finishPlant;
    mp::Ref<mp::SceneObject> sandBgPoint;
    mp::Ref<mp::SceneObject> lihuaEffect1;
    mp::Ref<mp::SceneObject> lihuaEffect2;
    int m_curStage = 0;  // 0-based index of the stage to build
    std::vector<mp::Ref<mp::SceneObject>> m_listRoads;
    nlohmann::json m_stageData;

    template <class V>
    void Fields(V& v) {
        v("roadStartPos", roadStartPos);
        v("roadSize", roadSize);
        v("zroadSize", zroadSize);
        v("zroadOffsetX", zroadOffsetX);
        v("zroadOffsetZ", zroadOffsetZ);
        v("finishSize", finishSize);
        v("endPlant", endPlant);
        v("finishPlant", finishPlant);
        v("sandBgPoint", sandBgPoint);
        v("lihuaEffect1", lihuaEffect1);
        v("lihuaEffect2", lihuaEffect2);
        v("m_curStage", m_curStage);
    }

    // Members of the stage table (0 when it did not load).
    int stageCount() const;
    float roadCount() const { return static_cast<float>(m_listRoads.size()); }

    void OnCreate() override;
    void AddToDump(nlohmann::json& section) override;

    void ClearRoads();
    void GenRoads();
    void GenStage(int stage);
    void ShowLihuaEffects();
    // The direction after a right (1) or left (-1) turn; other values and vectors stay as they are.
    static mp::Vec3 TurnRoadDir(int roadDir, mp::Vec3 dir);

    // The tokens of a stage, or none when the stage string is missing or malformed.
    std::vector<std::string> StageTokens(int stageNumber) const;

private:
    // One line for each entry or token of the table that cannot be built as written.
    void ReportMalformed() const;
    bool m_tableLoaded = false;
    int m_stageCount = 0;  // stage_1 .. stage_N present without a gap
};
