// The runner's per-frame step, steering, body shape, contact dispatch, death, revival and restart.
#include "character/MyCharacterControl.h"

#include "character/MyFollowCamera.h"
#include "character/MyFood.h"
#include "character/MyLiftingBox.h"
#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "engine/services/Haptics.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/UiTweens.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"
#include "level/MyGameStage.h"
#include "ui/MainUI.h"

#include <algorithm>
#include <cmath>

using namespace mp;

MP_REGISTER_COMPONENT(MyCharacterControl);

namespace {
void Sound(const char* name) { SoundMusicPlayer::Instance()->PlayerSound(name); }
} // namespace

// ---- set-up ----

void MyCharacterControl::OnCreate() {
    SingletonComponent::OnCreate();
    m_animation = GetComponentInChildren<Animation>(true);
    m_characterController = GetComponent<CharacterController>();
    m_meshRenderer = GetComponentInChildren<SkinnedMeshRenderer>(true);
    if (SkinnedMeshRenderer* body = m_meshRenderer.Get()) {
        const auto& materials = body->Materials();
        auto at = [&](size_t i) { return i < materials.size() ? materials[i] : nullptr; };
        m_clothes = at(2);
        m_pants = at(3);
        m_shoes = at(4);
    }
}

void MyCharacterControl::OnStart() {
    MyFollowCamera::Instance()->SetTarget(myFollow.Get());
    // Dressing from the stored skins joins here with the skin Parts.
}

void MyCharacterControl::CrossFade(const char* clip) {
    if (m_animation) m_animation->CrossFade(clip);
}

void MyCharacterControl::StartRun() {
    m_bStart = true;
    CrossFade("run");
}

Vec3 MyCharacterControl::GetHeadPosition() const {
    return headPoint ? headPoint->GetTransform().Position() : GetTransform().Position();
}

// ---- the per-frame step ----

void MyCharacterControl::PostUpdate() {
    if (!m_bStart) return;
    if (m_bEndRoad) {
        // The walk to the fight point and the fight take over here with the finish Parts.
        return;
    }
    UpdateMove();
    if (!m_bStart || IsDestroyed()) return;  // a contact during the move may have ended the run
    UpdatePush();
    UpdateWallRay();
}

void MyCharacterControl::UpdateMove() {
    const Pointer& pointer = GetWorld().Input();
    if (pointer.down && !m_mouseHold) {
        m_mouseHold = true;
        m_mousePostion = Vec3(pointer.position, 0);
    } else if (pointer.up) {
        m_mouseHold = false;
    }

    float speed;
    if (m_bAngry) speed = m_runSpeed * 1.5f;
    else if (m_nSlowFloor < 1) speed = m_runSpeed;
    else speed = 3.0f;
    Transform& root = GetTransform();
    m_currentDirection = root.Forward() * speed;
    m_currentDirection.y = -10;

    const float dt = GetWorld().Time().deltaTime;
    float delta = 0;
    if (m_mouseHold) {
        Camera* camera = Camera::Main(GetWorld());
        const Vec2 now = pointer.position;
        if (camera) {
            const float previousX = camera->ScreenToViewportPoint(m_mousePostion).x;
            const float currentX = camera->ScreenToViewportPoint(Vec3(now, 0)).x;
            delta = currentX - previousX;
        }
        m_mousePostion = Vec3(now, 0);
        // A frame of zero time moves nothing; the division would only make NaNs.
        if (dt > 0) m_currentDirection += root.Right() * (delta * 3.5f * m_runSpeed) / dt;
    }
    if (m_characterController) m_characterController->Move(m_currentDirection * dt);
    if (IsDestroyed()) return;
    UpdateRotation(delta);
}

void MyCharacterControl::UpdateRotation(float delta) {
    if (!bodyTransform) return;
    const float yaw = delta == 0 ? 0.0f : delta > 0 ? 60.0f : -60.0f;
    DOLocalRotate(bodyTransform->GetTransform(), {0, yaw, 0}, 0.2f);
}

void MyCharacterControl::UpdateWallRay() {
    Transform& root = GetTransform();
    const Vec3 pos = root.Position();
    RaycastHit hit;
    static const uint32_t mask = Layers::Mask({"CameraRay"});
    if (!Physics::Raycast(Vec3(pos.x, 1.0f, pos.z), root.Right(), 10.0f, mask, hit)) return;
    if (myFollow) myFollow->GetTransform().SetPosition(hit.point - root.Right() * 3.0f);
    const Vec3 f = root.Forward();
    const Vec3 n = hit.normal;
    const Vec3 along = glm::cross(n, glm::cross(f, n));
    if (glm::length(along) < 1e-6f) return;
    // The yaw of a rotation looking along the wall (its up being the normal) is the heading of `along`.
    const float yaw = WrapDegrees(std::atan2(along.x, along.z) * kRadToDeg);
    DOLocalRotate(root, {0, yaw, 0}, 0.2f);
}

void MyCharacterControl::UpdatePush() {
    if (m_bPush) {
        m_bPush = false;
        return;
    }
    if (m_bAngry) {
        m_bPush = false;
        return;
    }
    // No box is being pushed (boxes join with the pushing Part): the body straightens and runs.
    if (bodyTransform) bodyTransform->GetTransform().SetLocalPosition({0, 0, 0});
    CrossFade("run");
    m_bPush = false;
}

// ---- body size and food ----

void MyCharacterControl::OnTriggerFood(SceneObject& food) {
    MyFood* pickup = food.GetComponent<MyFood>();
    if (!pickup) return;
    Sound("food");
    MyGameLogic::Instance()->ChangeStageFood(pickup->foodValue);
    GetWorld().Destroy(&food);
    if (auto effect = LoadAsset<TemplateAsset>("Effects/chishiwu")) {
        if (SceneObject* e = SceneLoader::Instantiate(GetWorld(), *effect, &Owner(), false))
            e->GetTransform().SetLocalPosition({0, 1.8f, 0});
    }
}

void MyCharacterControl::UpdateCurBody(int foodValue) {
    const float f = static_cast<float>(foodValue);
    const float thin = foodValue < 200 ? std::min(100.0f, (200 - f) * 0.4f) : 0.0f;
    if (thin != m_curThin) {
        m_curThin = thin;
        if (m_meshRenderer) m_meshRenderer->SetBlendShapeWeight(0, thin);
    }
    const float fat = foodValue > 200 ? std::min(100.0f, (f - 200) * 0.4f) : 0.0f;
    if (fat != m_curFat) {
        m_curFat = fat;
        if (m_meshRenderer) m_meshRenderer->SetBlendShapeWeight(1, fat);
    }
    const float scale = std::clamp((f - 200) * 0.008f + 1, MIN_SCALE, MAX_SCALE);
    SetScale(m_bAngry ? ANGRY_SCALE : scale);
}

void MyCharacterControl::SetScale(float fScale) {
    if (fScale == m_curScale) return;
    m_curScale = fScale;
    if (bodyTransform) DOScale(bodyTransform->GetTransform(), fScale, 0.1f);
    if (m_characterController) m_characterController->SetRadius(fScale * 0.3f);
    if (m_animation)
        if (AnimationState* run = m_animation->State("run")) run->speed = std::clamp(1 - 0.175f * (fScale - 0.8f), 0.7f, 1.0f);
}

// ---- contacts ----

void MyCharacterControl::OnTriggerEnter(Collider& other) {
    if (!m_bStart) return;
    SceneObject& volume = other.Owner();
    if (volume.CompareTag("MyFood")) OnTriggerFood(volume);
    else if (volume.CompareTag("EndPlant")) OnEnterEndPlant();
    // "MyGold", "MySlowFloor" and "MyPushBox_Trigger" join with the gold, slow-floor and push-box Parts.
}

void MyCharacterControl::OnTriggerExit(Collider& other) {
    if (!m_bStart) return;
    SceneObject& volume = other.Owner();
    if (volume.CompareTag("Trigger_Road")) OnTriggerExitRoad(volume);
}

void MyCharacterControl::OnControllerColliderHit(const ControllerColliderHit& hit) {
    if (!m_bStart || !hit.gameObject) return;
    const SceneObject& touched = *hit.gameObject;
    if (touched.CompareTag("MyBoard")) OnHitBoard(hit);
    else if (touched.CompareTag("MyDeadBox_1")) OnHitDeadBox1(hit);
    else if (touched.CompareTag("MyDeadBox_2")) OnHitDeadBox2(hit);
    else if (touched.CompareTag("MyRotateBox")) OnHitMyRotateBox(hit);
    else if (touched.CompareTag("MyLiftingBox")) OnHitMyLiftingBox(hit);
}

void MyCharacterControl::ShowEffect(const std::string& effectName, const Vec3& position) {
    auto effect = LoadAsset<TemplateAsset>("Effects/" + effectName);
    if (!effect) return;
    SceneObject* e = SceneLoader::Instantiate(GetWorld(), *effect, nullptr, false);
    if (!e) return;
    e->GetTransform().SetLocalScale({1, 1, 1});
    e->GetTransform().SetPosition(position);
}

namespace {
Vec3 EffectPoint(const Transform& t) { return t.Position() + Vec3(0, 2.5f, 0); }
} // namespace

// Obstacles go at once, so the same move cannot touch them twice.
void MyCharacterControl::OnHitDeadBox1(const ControllerColliderHit& hit) {
    if (!m_bStart) return;
    GetWorld().DestroyNow(hit.gameObject);
    if (m_bAngry) ShowEffect("broken_red", EffectPoint(GetTransform()));
    else Dead("die");
}

void MyCharacterControl::HitCostingFood(SceneObject* touched, const char* effect) {
    if (!m_bStart) return;
    GetWorld().DestroyNow(touched);
    ShowEffect(effect, EffectPoint(GetTransform()));
    if (m_bAngry) return;
    if (MyGameLogic::Instance()->m_curStageFood <= 80) Dead("die");
    else MyGameLogic::Instance()->ChangeStageFood(-80);
}

void MyCharacterControl::OnHitDeadBox2(const ControllerColliderHit& hit) { HitCostingFood(hit.gameObject, "broken_red"); }

void MyCharacterControl::OnHitMyRotateBox(const ControllerColliderHit& hit) { HitCostingFood(hit.gameObject, "broken_blue"); }

void MyCharacterControl::OnHitBoard(const ControllerColliderHit& hit) {
    if (!m_bStart || !m_bAngry) return;  // a board simply blocks a runner that is not angry
    ShowEffect("broken_green", EffectPoint(GetTransform()));
    GetWorld().DestroyNow(hit.gameObject);
}

void MyCharacterControl::OnHitMyLiftingBox(const ControllerColliderHit& hit) {
    if (!m_bStart) return;
    if (m_bAngry) {
        GetWorld().DestroyNow(hit.gameObject);
        return;
    }
    if (MyLiftingBox* box = hit.gameObject->GetComponent<MyLiftingBox>()) {
        ShowEffect("broken_black", EffectPoint(GetTransform()));
        GetWorld().DestroyNow(box->lifting.Get());
    }
    Dead("die");
}

void MyCharacterControl::OnTriggerExitRoad(SceneObject&) {
    MyGameLogic::Instance()->m_curRoadTrigger += 1;
    MainUI::Instance()->UpdateDistanceSlider();
}

void MyCharacterControl::OnEnterEndPlant() {
    m_bEndRoad = true;
    MyGameStage::Instance()->ShowLihuaEffects();
    // Angry mode ends here once the angry Part is in the game; until then it is never on.
    Transform& root = GetTransform();
    const Vec3 fight = fightPoint ? fightPoint->GetTransform().Position() : root.Position();
    const Vec3 v = fight - root.Position();
    m_currentDirection = Vec3(v.x, -10, v.z);
    MyFollowCamera* camera = MyFollowCamera::Instance();
    camera->SetTarget(&Owner());
    camera->wantedDistance = 8;
    camera->wantedHeight = 2;
    if (bodyTransform) {
        DOComplete(bodyTransform->GetTransform());
        bodyTransform->GetTransform().SetLocalEulerAngles({0, 0, 0});
    }
    root.LookAt(fight, axis::Up);
    m_finishMoveDistance = glm::length(Vec2(v.x, v.z));
}

// ---- failure, revival and restart ----

void MyCharacterControl::Dead(const std::string& aniName) {
    if (!m_bStart) return;  // a run ends once
    m_bStart = false;
    m_bPush = false;
    if (MyGameLogic::Instance()->muteShake != 1) {
        if (myFollow) DOShakePosition(myFollow->GetTransform(), 0.36f, 0.18f, 25, 90, false);
        Haptics::Current().HeavyImpact();
    }
    Sound("fail");
    StartSequence(ToShowReBorn(aniName));
}

Sequence MyCharacterControl::ToShowReBorn(std::string aniName) {
    co_await EndOfFrame{};
    if (m_animation) m_animation->CrossFade(aniName);
    co_await Seconds(1.5f);
    MainUI* ui = MainUI::Instance();
    if (ui->restartNumber) ui->restartNumber->SetEnabled(false);
    auto panelOpen = [ui] { return ui->failPanel && ui->failPanel->ActiveSelf(); };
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
    root.SetPosition(startPos);
    root.SetLocalEulerAngles({0, 0, 0});
    if (myFollow) {
        myFollow->GetTransform().SetPosition(startPos);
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
    camera->UpdatePositoinFast();
}

void MyCharacterControl::ResetRun(bool bContinue) {
    if (!bContinue) BackStartPoint();
    m_mouseHold = false;
    m_nSlowFloor = 0;
    m_hitTimes = 0;
    m_bEndFight = m_bSuccess = m_bPush = m_bPunch = m_bEndRoad = m_bAtFinish = false;
    m_curThin = m_curFat = m_curScale = -1;
    if (bodyTransform) {
        Transform& body = bodyTransform->GetTransform();
        DOComplete(body);
        body.SetLocalPosition({0, 0, 0});
        body.SetLocalEulerAngles({0, 0, 0});
    }
    CrossFade("idle");
    MyGameLogic* logic = MyGameLogic::Instance();
    if (bContinue && logic->m_curStageFood > 0) return;
    logic->m_curStageFood = static_cast<int>(MyGameLogic::START_FOODVALUE);
    MainUI::Instance()->UpdateFoodValue();
    UpdateCurBody(static_cast<int>(MyGameLogic::START_FOODVALUE));
}

namespace {
void CountdownStep(Image* image, Ease ease, std::function<void()> done) {
    if (!image) {
        done();
        return;
    }
    image->SetEnabled(true);
    image->color = Color::White();
    DOFade(*image, 0.1f, 1.0f).SetEase(ease).OnComplete(std::move(done));
}
} // namespace

void MyCharacterControl::ContinueRun() {
    ResetRun(true);
    CountdownStep(MainUI::Instance()->startNumber3.Get(), Ease::InBack, [this] { OnCompleteFade3(); });
    Sound("Timecount__3");
}

void MyCharacterControl::OnCompleteFade3() {
    MainUI* ui = MainUI::Instance();
    if (ui->startNumber3) ui->startNumber3->SetEnabled(false);
    CountdownStep(ui->startNumber2.Get(), Ease::OutQuad, [this] { OnCompleteFade2(); });
    Sound("Timecount__2");
}

void MyCharacterControl::OnCompleteFade2() {
    MainUI* ui = MainUI::Instance();
    if (ui->startNumber2) ui->startNumber2->SetEnabled(false);
    CountdownStep(ui->startNumber1.Get(), Ease::OutQuad, [this] { OnCompleteFade1(); });
    Sound("Timecount__1");
}

void MyCharacterControl::OnCompleteFade1() {
    MainUI* ui = MainUI::Instance();
    if (ui->startNumber1) ui->startNumber1->SetEnabled(false);
    Sound("start");
    m_bStart = true;
}

void MyCharacterControl::AddToDump(nlohmann::json& section) {
    const Transform& t = GetTransform();
    section["position"] = FieldCodec<Vec3>::Write(t.Position());
    section["yaw"] = t.EulerAngles().y;
    section["clip"] = m_animation ? nlohmann::json(m_animation->CurrentClip()) : nlohmann::json(nullptr);
    if (bodyTransform) {
        section["bodyScale"] = bodyTransform->GetTransform().LocalScale().x;
        section["bodyYaw"] = bodyTransform->GetTransform().LocalEulerAngles().y;
    }
    if (m_meshRenderer) {
        section["thinWeight"] = m_meshRenderer->GetBlendShapeWeight(0);
        section["fatWeight"] = m_meshRenderer->GetBlendShapeWeight(1);
    }
    if (myFollow) section["followPosition"] = FieldCodec<Vec3>::Write(myFollow->GetTransform().Position());
}
