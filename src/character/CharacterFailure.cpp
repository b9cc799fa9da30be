// Failure, revival and restart: the death, the fail panel's timing, the way back to the start and
// the 3-2-1 countdown of a revival.
#include "character/MyCharacterControl.h"

#include "character/MyFollowCamera.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/UiTweens.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"
#include "ui/MainUI.h"

#include <functional>

using namespace mp;

namespace {
void Sound(const char* name) { SoundMusicPlayer::Instance()->PlayerSound(name); }
} // namespace

// Clearing m_bStart also halts PostUpdate, so the runner no longer steers or pushes. Sound and
// shake come at once, while the death clip and the fail panel follow from ToShowReBorn.
void MyCharacterControl::Dead(const std::string& aniName) {
    if (!m_bStart) return;  // a run ends once
    m_bStart = false;
    m_bPush = false;
    // At once: the box's own step may be what is killing the runner, and must see it gone.
    if (MyPushBox* box = m_curPushBox.Get()) GetWorld().DestroyNow(&box->Owner());
    // A muteShake of 1 silences both the shake of the follow point and the haptic knock; the fail
    // sound plays either way.
    if (MyGameLogic::Instance()->muteShake != 1) {
        if (myFollow) DOShakePosition(myFollow->GetTransform(), 0.36f, 0.18f, 25, 90, false);
        Services::Of(GetWorld()).Vibration().HeavyImpact();
    }
    Sound("fail");
    StartSequence(ToShowReBorn(aniName));
}

// The clip name is taken by value because the coroutine goes on after Dead has returned, when a
// reference to the caller's string might no longer hold.
Sequence MyCharacterControl::ToShowReBorn(std::string aniName) {
    co_await EndOfFrame{};
    if (m_animation) m_animation->CrossFade(aniName);
    co_await Seconds(1.5f);
    MainUI* ui = MainUI::Instance();
    if (ui->restartNumber) ui->restartNumber->SetEnabled(false);
    // Looks at the panel anew on each call, so the countdown ends at the first check after the
    // panel has closed.
    auto panelOpen = [ui] { return ui->failPanel && ui->failPanel->ActiveSelf(); };
    // With rebornTime at 1 or more the restart button is held back: one second without a number,
    // then 3, 2 and 1 for a second each, so it appears four seconds after the panel. Below 1 it is
    // offered at once and the reborn button is hidden.
    if (MyGameLogic::Instance()->rebornTime >= 1) {
        if (ui->restartBtn) ui->restartBtn->SetActive(false);
        if (ui->rebornBtn) ui->rebornBtn->SetActive(true);
        ui->ShowFailPanel(true);
        if (!panelOpen()) co_return;
        co_await Seconds(1);
        if (ui->restartNumber) {
            ui->restartNumber->SetEnabled(true);
            ui->restartNumber->text = "3";
        }
        if (!panelOpen()) co_return;
        co_await Seconds(1);
        if (ui->restartNumber) ui->restartNumber->text = "2";
        if (!panelOpen()) co_return;
        co_await Seconds(1);
        if (ui->restartNumber) ui->restartNumber->text = "1";
        if (!panelOpen()) co_return;
        co_await Seconds(1);
        if (ui->restartNumber) ui->restartNumber->SetEnabled(false);
        if (ui->restartBtn) ui->restartBtn->SetActive(true);
    } else {
        if (ui->rebornBtn) ui->rebornBtn->SetActive(false);
        if (ui->restartBtn) ui->restartBtn->SetActive(true);
        ui->ShowFailPanel(true);
    }
}

void MyCharacterControl::BackStartPoint() {
    Transform& root = GetTransform();
    // The runner is placed and turned first, since CastWallRay and FollowPointFor below read its
    // position and heading.
    root.SetPosition(startPos);
    root.SetLocalEulerAngles({0, 0, 0});
    if (myFollow) {
        // Where the wall ray will put it on the first running frame, so the camera does not jump then.
        RaycastHit hit;
        myFollow->GetTransform().SetPosition(CastWallRay(hit) ? FollowPointFor(hit) : startPos);
        myFollow->GetTransform().SetLocalEulerAngles({0, 0, 0});
    }
    m_bAngry = false;
    m_angryTime = 0;
    m_lastAngryTime = 0;
    MyFollowCamera* camera = MyFollowCamera::Instance();
    camera->SetTarget(myFollow.Get());
    camera->wantedHeight = 2;
    camera->wantedDistance = 12;
    camera->wantedFocusAngle = 22;
    camera->wantedRotationAngleY = -6;
    // Comes last, once the target and the wanted values are those of the start.
    camera->UpdatePositoinFast();
}

// Clears the state of the ended run. A restart also goes back to the start point, while a revival
// goes on from where the runner stands. m_bStart is left alone: StartRun or the end of the
// countdown sets it.
void MyCharacterControl::ResetRun(bool bContinue) {
    if (!bContinue) BackStartPoint();
    m_mouseHold = false;
    m_nSlowFloor = 0;
    m_hitTimes = 0;
    m_bEndFight = m_bSuccess = m_bPush = m_bPunch = m_bEndRoad = m_bAtFinish = false;
    m_curThin = m_curFat = m_curScale = -1;
    if (bodyTransform) {
        Transform& body = bodyTransform->GetTransform();
        // Ends the body's tweens before the pose is reset; a lean begun by UpdateRotation would
        // otherwise go on writing over the angles set here.
        DOComplete(body);
        body.SetLocalPosition({0, 0, 0});
        body.SetLocalEulerAngles({0, 0, 0});
    }
    CrossFade("idle");
    MyGameLogic* logic = MyGameLogic::Instance();
    // A revived runner with food left keeps it and skips the refill. One that died "tired" has 0
    // or less and gets the starting value, or it would be revived with nothing to spend.
    if (bContinue && logic->m_curStageFood > 0) return;
    logic->m_curStageFood = static_cast<int>(MyGameLogic::START_FOODVALUE);
    MainUI::Instance()->UpdateFoodValue();
    UpdateCurBody(static_cast<int>(MyGameLogic::START_FOODVALUE));
}

namespace {
// One digit of the countdown fades; `done` runs on the runner, so the fade ends with it.
void CountdownStep(const MyCharacterControl& owner, Image* image, Ease ease, std::function<void()> done) {
    // A missing digit must not stall the revival: the step counts as done at once, so the chain
    // still reaches OnCompleteFade1.
    if (!image) {
        done();
        return;
    }
    image->SetEnabled(true);
    // Full opacity is set again because the fade of an earlier countdown left the image at 0.1.
    image->color = Color::White();
    DOFade(*image, 0.1f, 1.0f).SetEase(ease).SetLink(owner).OnComplete(std::move(done));
}
} // namespace

// Each digit fades for one second and its completion starts the next, so with all three images
// present the run resumes about three seconds after this call.
void MyCharacterControl::ContinueRun() {
    ResetRun(true);
    CountdownStep(*this, MainUI::Instance()->startNumber3.Get(), Ease::InBack, [this] { OnCompleteFade3(); });
    Sound("Timecount__3");
}

void MyCharacterControl::OnCompleteFade3() {
    MainUI* ui = MainUI::Instance();
    if (ui->startNumber3) ui->startNumber3->SetEnabled(false);
    CountdownStep(*this, ui->startNumber2.Get(), Ease::OutQuad, [this] { OnCompleteFade2(); });
    Sound("Timecount__2");
}

void MyCharacterControl::OnCompleteFade2() {
    MainUI* ui = MainUI::Instance();
    if (ui->startNumber2) ui->startNumber2->SetEnabled(false);
    CountdownStep(*this, ui->startNumber1.Get(), Ease::OutQuad, [this] { OnCompleteFade1(); });
    Sound("Timecount__1");
}

void MyCharacterControl::OnCompleteFade1() {
    MainUI* ui = MainUI::Instance();
    if (ui->startNumber1) ui->startNumber1->SetEnabled(false);
    Sound("start");
    // No run clip is started here: on the next frame UpdatePush finds nothing being pushed and,
    // unless the runner is angry, fades from idle to run.
    m_bStart = true;
}
