// The runner at the end of the road: the walk to the fight point, the punches and the finishing punch.
#include "character/MyCharacterControl.h"

#include "character/MyFollowCamera.h"
#include "engine/assets/SceneLoader.h"
#include "engine/physics/CharacterController.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenShortcuts.h"
#include "finish/MySandBag.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"
#include "ui/MainUI.h"

#include <algorithm>

using namespace mp;

namespace {
void Sound(const char* name) { SoundMusicPlayer::Instance()->PlayerSound(name); }

// Puts the time scale back however the finishing punch ends: at its last step, or stopped half way.
class SlowMotion {
public:
    explicit SlowMotion(World& world) : m_world(world) {}
    ~SlowMotion() { End(); }
    SlowMotion(const SlowMotion&) = delete;
    SlowMotion& operator=(const SlowMotion&) = delete;
    void Begin(float scale) {
        m_world.Time().timeScale = scale;
        m_on = true;
    }
    void End() {
        // Only an instance that has begun slow motion writes the scale, and only once: after an
        // explicit End the destructor's call does nothing, so a scale set elsewhere in the
        // meantime survives.
        if (m_on) m_world.Time().timeScale = 1;
        m_on = false;
    }

private:
    World& m_world;
    bool m_on = false;
};
} // namespace

// The division drops the remainder: 149 food gives 2 punches, and 30 food gives 0, raised to 1.
int MyCharacterControl::HitTimesFor(int stageFood) { return std::max(1, stageFood / FOOD_PER_PUNCH); }

void MyCharacterControl::FinishStage() {
    m_bStart = false;
    m_bSuccess = true;
}

void MyCharacterControl::UpdateToFinish() {
    // UpdateMove no longer runs past the end of the road, so m_currentDirection is used as it
    // stands. A horizontal speed of 5 becomes 2 units a second at the rate of 0.4.
    const Vec3 step = m_currentDirection * GetWorld().Time().deltaTime * FINISH_WALK_RATE;
    // Only the horizontal part counts as progress; the steady downward y would use up the distance
    // without bringing the runner any nearer.
    m_finishMoveDistance -= glm::length(Vec2(step.x, step.z));
    if (m_finishMoveDistance > 0) {
        if (m_characterController) m_characterController->Move(step);
        return;
    }
    // From the next frame PostUpdate calls UpdateFight instead, so the set-up below happens once
    // per finish.
    m_bAtFinish = true;
    m_hitTimes = HitTimesFor(MyGameLogic::Instance()->m_curStageFood);
    MainUI* ui = MainUI::Instance();
    if (ui->clickPanel) ui->clickPanel->SetActive(true);
    if (MySandBag::Exists()) DOLookAt(GetTransform(), MySandBag::Instance()->GetTransform().Position(), 0.2f, AxisConstraint::Y);
    if (ui->foodPanel) ui->foodPanel->SetActive(false);
    CrossFade("punch-idle");
    MyFollowCamera* camera = MyFollowCamera::Instance();
    camera->wantedHeight = 2;
    camera->wantedDistance = 12;
    camera->wantedFocusAngle = 22;
    camera->wantedRotationAngleY = -72;
}

void MyCharacterControl::UpdateFight() {
    // While m_bPunch is set a touch is dropped, not queued. The clip tests let a punch play out
    // before the idle returns, and keep the idle from being started anew each frame.
    if (!GetWorld().Input().down || m_bPunch) {
        if (m_animation && !m_animation->IsPlaying("punch-idle") && !m_animation->IsPlaying("punch_L") &&
            !m_animation->IsPlaying("punch_R"))
            CrossFade("punch-idle");
        return;
    }
    // Counts down past zero: with m_hitTimes at 2, two touches give normal punches at 1 and 0, and
    // the third reaches -1 and starts the finishing punch.
    m_hitTimes -= 1;
    if (m_hitTimes < 0) {
        m_bEndFight = true;
        MainUI* ui = MainUI::Instance();
        if (ui->clickPanel) ui->clickPanel->SetActive(false);
        if (m_animation) m_animation->Play("punch_SL");
        StartSequence(PunchSandBagFly());
        return;
    }
    // The falling count alternates the hands; 0 is even, so the last normal punch is a left.
    const bool left = m_hitTimes % 2 == 0;
    CrossFade(left ? "punch_L" : "punch_R");
    m_bPunch = true;
    StartSequence(PlayPunchSound(left ? axis::Right : -axis::Right));
}

// The hit of a normal punch, held back so that sound, bag and gold come with the blow and not with
// the touch. Clearing m_bPunch at the end lets the next touch through.
Sequence MyCharacterControl::PlayPunchSound(Vec3 /*punchDir*/) {
    co_await Seconds(PUNCH_HIT_DELAY);
    Sound("punch");
    if (MySandBag::Exists()) MySandBag::Instance()->Punch(0.1f, 0.3f, 10);
    MyGameLogic::Instance()->m_curStageGold += GOLD_PER_PUNCH;
    MainUI::Instance()->UpdateStageGold(true);
    m_bPunch = false;
}

void MyCharacterControl::ShowHandEffect(const std::string& effectName) {
    auto effect = LoadAsset<TemplateAsset>("Effects/" + effectName);
    if (!effect || !rightHandTransform) return;
    SceneObject* e = SceneLoader::Instantiate(GetWorld(), *effect, rightHandTransform.Get(), false);
    if (!e) return;
    e->GetTransform().SetLocalScale({1, 1, 1});
    e->GetTransform().SetLocalPosition({0, 0, 0});
}

// Waits in real seconds so that slow motion does not stretch the timetable: at a scale of 0.15, a
// game-time wait of 0.2 would last about 1.3 seconds.
Sequence MyCharacterControl::PunchSandBagFly() {
    MySandBag* bag = MySandBag::Instance();
    MyFollowCamera* camera = MyFollowCamera::Instance();
    SlowMotion slow(GetWorld());
    camera->SetTarget(&bag->Owner());
    co_await RealSeconds(0.6f);
    Sound("punch_xl");
    ShowHandEffect("punch_ready");
    co_await RealSeconds(1.8f);
    slow.Begin(SLOW_MOTION_SCALE);
    ShowHandEffect("shenglong_bj");
    if (bag->sandbagAni) bag->sandbagAni->CrossFade("punch");
    Sound("punch_SL");
    co_await RealSeconds(0.2f);
    Sound("punch_SL");
    co_await RealSeconds(0.2f);
    Sound("punch_SL");
    bag->Punch(0.1f, 0.3f, 5);
    bag->FlySandBag();
    camera->wantedDistance = 4;
    co_await RealSeconds(0.2f);
    Sound("punch_SL");
    co_await RealSeconds(0.2f);
    Sound("punch_SL");
    // Four waits of 0.2 have passed since Begin, so the slow part lasts 0.8 real seconds, about
    // 0.12 of game time.
    slow.End();
    co_await RealSeconds(0.8f);
    camera->wantedHeight = -3;
    camera->wantedDistance = 20;
    camera->wantedFocusAngle = -15;
    camera->wantedRotationAngleY = -22;
}
