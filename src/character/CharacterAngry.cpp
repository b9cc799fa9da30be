// Angry power: two seconds at full food turn the runner angry for five, big, fast and unstoppable; then
// ten seconds of cool-down. The HUD's angry slider shows the countdown and the time left.
#include "character/MyCharacterControl.h"

#include "character/MyFollowCamera.h"
#include "engine/scene/World.h"
#include "game/MyGameLogic.h"
#include "ui/MainUI.h"

using namespace mp;

namespace {
float RealNow(const World& world) { return static_cast<float>(world.Time().unscaledTime); }
} // namespace

void MyCharacterControl::SetCrazySlider(float maxValue, float value) {
    Slider* slider = MainUI::Exists() ? MainUI::Instance()->crazySlider.Get() : nullptr;
    if (!slider) return;
    slider->SetMaxValue(maxValue);
    slider->SetValue(value);
}

void MyCharacterControl::UpdateAngryPower() {
    const float now = RealNow(GetWorld());
    if (m_bAngry) {
        const float t = now - m_angryTime;
        if (t < ANGRY_TIME) {
            SetCrazySlider(ANGRY_TIME, t);
            return;
        }
        SetCrazySlider(ANGRY_STARTTIME, ANGRY_STARTTIME);
        StopAngryPower();
        return;
    }
    // A runner alone on a test floor has no game logic and never fills up.
    const bool full = MyGameLogic::Exists() && MyGameLogic::Instance()->m_curStageFood >= MyGameLogic::MAX_FOODVALUE;
    if (!full || now - m_lastAngryTime < ANGRY_CDTIME) {
        m_angryTime = 0;  // any loss of food, or the cool-down, cancels the countdown
    } else if (m_angryTime == 0) {
        m_angryTime = now;
    } else {
        const float t = now - m_angryTime;
        if (t < ANGRY_STARTTIME) {
            SetCrazySlider(ANGRY_STARTTIME, ANGRY_STARTTIME - t);
            return;
        }
        SetCrazySlider(ANGRY_TIME, 0);
        StartAngryPower();
        return;
    }
    SetCrazySlider(ANGRY_STARTTIME, ANGRY_STARTTIME);
}

void MyCharacterControl::StartAngryPower() {
    m_bAngry = true;
    m_angryTime = RealNow(GetWorld());
    SetScale(ANGRY_SCALE);
    CrossFade("roll");
    if (crazyEffect) crazyEffect->SetActive(true);
    MainUI::Instance()->UpdateFoodValue();
    MyFollowCamera::Instance()->wantedDistance = 6;
}

void MyCharacterControl::StopAngryPower() {
    if (!m_bAngry) return;
    m_bAngry = false;
    m_lastAngryTime = RealNow(GetWorld());
    m_angryTime = 0;
    SetScale(MAX_SCALE);
    if (crazyEffect) crazyEffect->SetActive(false);
    CrossFade("run");
    MainUI::Instance()->UpdateFoodValue();
    MyFollowCamera::Instance()->wantedDistance = 12;
}
