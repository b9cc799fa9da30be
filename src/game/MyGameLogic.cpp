// Game start-up, stage flow, purse and food value.
#include "game/MyGameLogic.h"

#include "character/MyCharacterControl.h"
#include "character/MyPushBox.h"
#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/store/Settings.h"
#include "engine/tween/TweenManager.h"
#include "finish/MyLamps.h"
#include "game/SoundMusicPlayer.h"
#include "level/MyGameStage.h"
#include "ui/MainUI.h"

#include <algorithm>
#include <climits>

using namespace mp;

MP_REGISTER_COMPONENT(MyGameLogic);
MP_SCENE_NEEDS(MyGameLogic);
MP_REGISTER_COMPONENT(MyGameConfigs);

void MyGameLogic::OnStart() {
    GetWorld().Time().targetFrameRate = 60;
    AddComponent<SoundMusicPlayer>();
    Tweens(GetWorld()).Init(/*recycle=*/true, /*safeMode=*/true);
    LoadSaveData();
    GenStage();
    MainUI::Instance()->ShowStartPanel(true);
    SoundMusicPlayer::Instance()->PlayerMusic("bgm");
    Services::Of(GetWorld()).Vibration().InitIOSHaptics();
}

void MyGameLogic::LoadSaveData() {
    Settings& prefs = GetWorld().Prefs();
    // A stored value outside what the game can have written (one flipped bit on disk) is set right,
    // with one line, and stored set right.
    auto stored = [&prefs](const char* key, int def, int lo, int hi, int fixed) {
        const int value = prefs.GetInt(key, def);
        if (value >= lo && value <= hi) return value;
        Log::Warning("stored \"" + std::string(key) + "\" = " + std::to_string(value) + " is outside " + std::to_string(lo) +
                     ".." + std::to_string(hi) + "; using " + std::to_string(fixed));
        prefs.SetInt(key, fixed);
        return fixed;
    };
    m_curStage = editorMode ? editorStage : prefs.GetInt("curstage", 1);
    // A stage the table lacks starts over at 1. Below 1 is damage and is stored set right; past the end
    // stays on disk until a stage is won, in case the table is only shorter for this run.
    const int stages = MyGameStage::Instance()->stageCount();
    if (m_curStage < 1 || (stages > 0 && m_curStage > stages)) {
        Log::Warning("stage " + std::to_string(m_curStage) + " is not in the stage table (1.." + std::to_string(stages) +
                     "); starting at stage 1");
        if (!editorMode && m_curStage < 1) prefs.SetInt("curstage", 1);
        m_curStage = 1;
    }
    SoundMusicPlayer* player = SoundMusicPlayer::Instance();
    player->muteMusic(stored("muteMusic", 0, 0, 1, 0));
    player->muteSound(stored("muteSound", 0, 0, 1, 0));
    muteShake = stored("muteShake", 0, 0, 1, 0);
    m_curGold = stored("curgold", 0, 0, INT_MAX, 0);
}

void MyGameLogic::ResetStage() {
    m_curStagePower = 0;
    m_curRoadTrigger = 0;
    m_curStageFood = static_cast<int>(START_FOODVALUE);
    m_curStageGold = 0;
    MyPushBox::ResetStage(GetWorld());
    // A stage where no lamp lights pays nothing, never the multiplier of the stage before.
    m_curStageMultiple = 0;
    MainUI* ui = MainUI::Instance();
    ui->UpdateStageGold(false);
    ui->UpdateFoodValue();
}

void MyGameLogic::GenStage() {
    ResetStage();
    MyGameStage* stage = MyGameStage::Instance();
    stage->m_curStage = m_curStage - 1;
    stage->ClearRoads();
    stage->GenRoads();
    if (MyLamps::Exists()) MyLamps::Instance()->ResetLamps();
}

void MyGameLogic::NextStage() {
    if (!editorMode) m_curStage += 1;
    if (m_curStage > MyGameStage::Instance()->stageCount()) m_curStage = 1;
    Settings& prefs = GetWorld().Prefs();
    prefs.SetInt("curstage", m_curStage);
    prefs.Save();
    GenStage();
}

void MyGameLogic::UpdateGold(int nGold) {
    m_curGold += nGold;
    Settings& prefs = GetWorld().Prefs();
    prefs.SetInt("curgold", m_curGold);
    prefs.Save();
    MainUI::Instance()->UpdateGold(true);
}

void MyGameLogic::ChangeStageFood(int value) {
    // Always the registered instance, whichever copy was asked.
    MyGameLogic* logic = Instance();
    const int before = logic->m_curStageFood;
    logic->m_curStageFood = std::clamp(logic->m_curStageFood + value, 0, MAX_FOODVALUE);
    MyCharacterControl::Instance()->UpdateCurBody(logic->m_curStageFood);
    MyCharacterControl::Instance()->ShowFoodChange(logic->m_curStageFood - before);
    MainUI::Instance()->UpdateFoodValue();
}
