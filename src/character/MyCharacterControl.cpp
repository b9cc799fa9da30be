// The runner's set-up, its per-frame step and its dump section; the rest of the class lives in the
// Character*.cpp files beside this one, one concern each.
#include "character/MyCharacterControl.h"

#include "character/MyFollowCamera.h"
#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/physics/CharacterController.h"
#include "engine/scene/World.h"
#include "shop/SkinDressing.h"

using namespace mp;

MP_REGISTER_COMPONENT(MyCharacterControl);
MP_SCENE_NEEDS(MyCharacterControl);

void MyCharacterControl::OnCreate() {
    SingletonComponent::OnCreate();
    m_animation = GetComponentInChildren<Animation>(true);
    m_characterController = GetComponent<CharacterController>();
    m_meshRenderer = GetComponentInChildren<SkinnedMeshRenderer>(true);
    if (bodyTransform) m_hips = Ref<SceneObject>(bodyTransform->Find("Hips"));
    const skins::BodyMaterials dressed = skins::TakeBodyMaterials(m_meshRenderer.Get());
    m_clothes = dressed.clothes;
    m_pants = dressed.pants;
    m_shoes = dressed.shoes;
}

void MyCharacterControl::OnStart() {
    MyFollowCamera::Instance()->SetTarget(myFollow.Get());
    UpdateSkins();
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

void MyCharacterControl::PostUpdate() {
    if (!m_bStart) return;
    if (m_bEndRoad) {
        // Past the end of the road the runner no longer steers: it walks to the fight point, then fights.
        if (!m_bAtFinish) UpdateToFinish();
        else if (!m_bEndFight) UpdateFight();
        return;
    }
    UpdateMove();
    if (!m_bStart || IsDestroyed()) return;  // a contact during the move may have ended the run
    UpdatePush();
    UpdateAngryPower();
    UpdateWallRay();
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
