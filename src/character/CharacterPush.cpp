// Pushing boxes: the approach volume, the head-on touch, holding the push each frame and paying for it.
#include "character/MyCharacterControl.h"

#include "character/MyPushBox.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"
#include "game/MyGameLogic.h"

using namespace mp;

void MyCharacterControl::OnTriggerPushBox(SceneObject& triggerBox) {
    if (m_bAngry) return;
    MyPushBox* box = triggerBox.GetComponentInParent<MyPushBox>();
    if (!box) return;
    box->SetTransparent(true);
    GetWorld().Destroy(&triggerBox);  // it acts once
}

void MyCharacterControl::OnHitPushBox(const ControllerColliderHit& hit) {
    if (m_bAngry) {
        ShowEffect("pushbox_broken", GetTransform().Position() + Vec3(0, 3, 0));
        GetWorld().DestroyNow(hit.gameObject);
        return;
    }
    // Only a head-on touch pushes: the face's normal is the reverse of the runner's heading.
    const Vec3 off = hit.normal + GetTransform().Forward();
    if (glm::dot(off, off) >= 1e-10f) return;
    MyPushBox* box = hit.gameObject->GetComponent<MyPushBox>();
    if (!box) return;
    m_bPush = true;
    if (box == m_curPushBox.Get()) return;
    if (MyPushBox* old = m_curPushBox.Get()) old->SetPush(false);
    box->SetPush(true);
    m_curPushBox = box;
    if (bodyTransform) bodyTransform->GetTransform().SetLocalPosition({0, 0, -0.5f});  // leaning into it
    CrossFade("push");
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
    if (MyPushBox* box = m_curPushBox.Get()) {
        // Still straight ahead, though not touched this frame: the push goes on.
        const Vec3 pos = GetTransform().Position();
        RaycastHit ahead;
        if (Physics::Raycast(Vec3(pos.x, 1.8f, pos.z), GetTransform().Forward(), ahead) && ahead.gameObject == &box->Owner()) {
            m_bPush = true;
            return;
        }
        box->SetPush(false);
    }
    // Nothing is being pushed: the body straightens and runs.
    if (bodyTransform) bodyTransform->GetTransform().SetLocalPosition({0, 0, 0});
    CrossFade("run");
    m_curPushBox = nullptr;
    m_bPush = false;
}

void MyCharacterControl::PushBoxValue(int pushValue) {
    MyGameLogic* logic = MyGameLogic::Instance();
    logic->ChangeStageFood(-pushValue);
    if (logic->m_curStageFood <= 0) Dead("tired");
}
