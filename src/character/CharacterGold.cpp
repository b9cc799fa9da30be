// Gold and slow floors: collecting coins, entering and leaving the floors that slow and drain the runner.
#include "character/MyCharacterControl.h"

#include "character/MyGold.h"
#include "character/MySlowFloor.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"
#include "ui/MainUI.h"

using namespace mp;

void MyCharacterControl::OnTriggerGold(SceneObject& gold) {
    MyGold* coin = gold.GetComponent<MyGold>();
    if (!coin) return;
    SoundMusicPlayer::Instance()->PlayerSound("gold");
    MyGameLogic::Instance()->m_curStageGold += coin->goldValue;
    MainUI::Instance()->UpdateStageGold(true);
    // The coin flies up, still spinning, and goes when it is there.
    Transform& t = gold.GetTransform();
    Ref<SceneObject> flying(&gold);
    DOLocalMoveY(t, t.LocalPosition().y + 3.5f, 0.5f).SetEase(Ease::OutCubic).OnComplete([flying] {
        if (SceneObject* o = flying.Get()) o->GetWorld().Destroy(o);
    });
}

void MyCharacterControl::SmashSlowFloor(SceneObject& slowFloor) {
    GetWorld().Destroy(&slowFloor);
    ShowEffect("broken_black", GetTransform().Position() + Vec3(0, 2, 0));
}

void MyCharacterControl::OnTriggerSlowFloor(SceneObject& slowFloor) {
    if (m_bAngry) {
        SmashSlowFloor(slowFloor);
        return;
    }
    m_nSlowFloor += 1;
    if (MySlowFloor* floor = slowFloor.GetComponent<MySlowFloor>()) floor->TriggerEnter();
}

void MyCharacterControl::OnTriggerExitSlowFloor(SceneObject& slowFloor) {
    if (m_bAngry) {
        SmashSlowFloor(slowFloor);
        return;
    }
    // A revival on a floor starts again from no floor at all: leaving that floor must not go below it,
    // or the next floor would not slow.
    if (m_nSlowFloor > 0) m_nSlowFloor -= 1;
    if (MySlowFloor* floor = slowFloor.GetComponent<MySlowFloor>()) floor->TriggerExit();
}
