// The sandbag: wobble and hit effect, the rise and its slow-down, the release to physics and the result panel.
#include "finish/MySandBag.h"

#include "character/MyCharacterControl.h"
#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"
#include "ui/MainUI.h"

using namespace mp;

// Carries the bag through a stage: SetPosition stands it up, Punch wobbles it, FlySandBag launches
// it, and Update raises it until it reaches the top or runs out of speed. Either ending goes
// through FlyEnd to FinishStage, which hands the body to physics and starts the two-second wait
// before the result panel. m_bFly gates the flight and m_bPunchScale the wobble.
MP_REGISTER_COMPONENT(MySandBag);
MP_SCENE_NEEDS(MySandBag);

void MySandBag::SetPosition(const Vec3& sandBagPoint) {
    m_bFly = false;
    // A new stage drops the result panel the old one was about to open.
    m_showPanel.Stop();
    if (Rigidbody* body = sandbagRigidBody.Get()) {
        // FinishStage left the body to physics, so it is made kinematic again and its local pose
        // cleared before the root is placed.
        body->SetKinematic(true);
        body->SetVelocity({0, 0, 0});
        Transform& t = body->GetTransform();
        t.SetLocalPosition({0, 0, 0});
        t.SetLocalEulerAngles({0, 0, 0});
    }
    GetTransform().SetPosition(sandBagPoint);
}

void MySandBag::Punch(float endValue, float duration, int vibrato) {
    if (m_bPunchScale) return;
    m_bPunchScale = true;
    DOPunchScale(GetTransform(), Vec3(1) * endValue, duration, vibrato, 1).OnComplete([this] { OnPunchScaleEnd(); });
    if (auto effect = LoadAsset<TemplateAsset>("Effects/punch_normal")) SceneLoader::Instantiate(GetWorld(), *effect, &Owner(), false);
}

void MySandBag::OnPunchScaleEnd() {
    // The exact scale is set before the flag lets the next wobble in, so no remainder can build up
    // from punch to punch.
    GetTransform().SetLocalScale({1, 1, 1});
    m_bPunchScale = false;
}

void MySandBag::FlySandBag() {
    // Food 450 gives scale 1 and, with the default flyspeed, speed 30, enough to rise about 30 *
    // 30 / (2 * 5) = 90 units. Food 200 gives speed 13.3 and about 18 units. With food 0 the first
    // Update ends the flight.
    m_fFlyScale = static_cast<float>(MyGameLogic::Instance()->m_curStageFood) / 450.0f;
    m_curSpeed = flyspeed * m_fFlyScale;
    m_bFly = true;
}

void MySandBag::PlayAni(const std::string& aniName) {
    if (sandbagAni) sandbagAni->CrossFade(aniName);
}

void MySandBag::Update() {
    if (!m_bFly) return;
    Transform& root = GetTransform();
    // A step capped at the top can leave speed over; the flight then ends here on the next frame.
    if (root.LocalPosition().y >= maxFlyHight) {
        FlyEnd();
        return;
    }
    const float dt = GetWorld().Time().deltaTime;
    root.Translate(root.Up() * (m_curSpeed * dt));
    // The last step stops at the top instead of going past it.
    if (Vec3 p = root.LocalPosition(); p.y > maxFlyHight) root.SetLocalPosition({p.x, maxFlyHight, p.z});
    m_curSpeed -= DECELERATION * dt;
    if (m_curSpeed <= 0) FlyEnd();
}

void MySandBag::FlyEnd() {
    if (sandbagAni)
        if (AnimationState* back = sandbagAni->State("punchback")) back->Clip()->frameRate = 60;
    PlayAni("punchback");
    // Cleared so that Update cannot end the same flight twice.
    m_bFly = false;
    FinishStage();
}

void MySandBag::FinishStage() {
    if (Rigidbody* body = sandbagRigidBody.Get()) {
        body->SetKinematic(false);
        const Transform& root = GetTransform();
        body->SetVelocity(root.Forward() * 1.0f + root.Right() * 1.0f);
    }
    SoundMusicPlayer::Instance()->PlayerSound("success");
    MyCharacterControl::Instance()->FinishStage();
    m_showPanel = StartSequence(ToShowSuccessPanel());
}

Sequence MySandBag::ToShowSuccessPanel() {
    co_await Seconds(2);
    MainUI::Instance()->ShowSuccessPanel(true);
}

void MySandBag::AddToDump(nlohmann::json& section) {
    section["position"] = FieldCodec<Vec3>::Write(GetTransform().Position());
    section["height"] = GetTransform().LocalPosition().y;
    if (Rigidbody* body = sandbagRigidBody.Get()) {
        section["kinematic"] = body->IsKinematic();
        section["bodyPosition"] = FieldCodec<Vec3>::Write(body->GetTransform().Position());
    }
    section["clip"] = sandbagAni ? nlohmann::json(sandbagAni->CurrentClip()) : nlohmann::json(nullptr);
}
