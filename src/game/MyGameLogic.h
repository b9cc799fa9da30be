// The game logic: start-up, stage number, purse, per-stage counters and stored progress.
#pragma once
#include "game/SingletonComponent.h"

class MyGameLogic : public mp::SingletonComponent<MyGameLogic> {
    MP_COMPONENT(MyGameLogic)
public:
    static constexpr float START_FOODVALUE = 200.0f;
    static constexpr int MAX_FOODVALUE = 450;

    bool editorMode = false;  // play editorStage instead of the stored stage
    int editorStage = 1;
    int rebornTime = 1;       // revivals left in this attempt
    int muteShake = 0;        // 1: no camera shake and no vibration
    int m_curStage = 1;       // 1-based
    float m_curStageMultiple = 0;
    int m_curGold = 0;        // the purse
    int m_curStageFood = 50;  // set to 200 before any stage is shown
    int m_curStageGold = 0;
    int m_curStagePower = 0;
    float m_curRoadTrigger = 0;  // road pieces left behind in this run

    template <class V>
    void Fields(V& v) {
        v("editorMode", editorMode);
        v("editorStage", editorStage);
        v("rebornTime", rebornTime);
        v("muteShake", muteShake);
        v("m_curStage", m_curStage);
        v("m_curStageMultiple", m_curStageMultiple);
        v("m_curGold", m_curGold);
        v("m_curStageFood", m_curStageFood);
        v("m_curStageGold", m_curStageGold);
        v("m_curStagePower", m_curStagePower);
        v("m_curRoadTrigger", m_curRoadTrigger);
    }

    int stageFood() const { return m_curStageFood; }
    void stageFood(int v) { m_curStageFood = v; }
    int stageGold() const { return m_curStageGold; }
    void stageGold(int v) { m_curStageGold = v; }
    float stageMultiple() const { return m_curStageMultiple; }
    void stageMultiple(float v) { m_curStageMultiple = v; }
    float roadTrigger() const { return m_curRoadTrigger; }
    void roadTrigger(float v) { m_curRoadTrigger = v; }
    int stagePower() const { return m_curStagePower; }
    int curGold() const { return m_curGold; }
    void curGold(int v) { m_curGold = v; }
    int curStage() const { return m_curStage; }

    void OnStart() override;

    void LoadSaveData();
    void ResetStage();
    void GenStage();
    void NextStage();
    void UpdateGold(int nGold);
    // Adds to the food value, clamps it to 0..MAX_FOODVALUE, then reshapes the body and redraws the bar.
    void ChangeStageFood(int value);
};

// An empty placeholder component kept for scenes that carry it.
class MyGameConfigs : public mp::SingletonComponent<MyGameConfigs> {
    MP_COMPONENT(MyGameConfigs)
public:
    void InitConfigs() {}
};
