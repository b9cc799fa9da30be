// Contacts with the road: one table from tag to handler for trigger volumes and controller hits, and
// the handlers of food-free contacts (obstacles, boards, the road pieces, the end of the road).
#include "character/MyCharacterControl.h"

#include "character/MyFollowCamera.h"
#include "character/MyLiftingBox.h"
#include "character/OneOffEffect.h"
#include "character/RunFeedback.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/Collider.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/MyGameLogic.h"
#include "level/MyGameStage.h"
#include "ui/MainUI.h"

using namespace mp;

// Tags are compared in table order; the first match handles the contact, other tags are ignored.
const std::vector<MyCharacterControl::TriggerRoute>& MyCharacterControl::TriggerRoutes() {
    // A null handler means that side of the contact has no reaction. Food, for instance, acts only
    // on entering and a road piece only on leaving.
    static const std::vector<TriggerRoute> routes = {
        {"MyFood", &MyCharacterControl::OnTriggerFood, nullptr},
        {"MyGold", &MyCharacterControl::OnTriggerGold, nullptr},
        {"MySlowFloor", &MyCharacterControl::OnTriggerSlowFloor, &MyCharacterControl::OnTriggerExitSlowFloor},
        {"EndPlant", &MyCharacterControl::OnEnterEndPlant, nullptr},
        {"MyPushBox_Trigger", &MyCharacterControl::OnTriggerPushBox, nullptr},
        {"Trigger_Road", nullptr, &MyCharacterControl::OnTriggerExitRoad},
    };
    return routes;
}

const std::vector<MyCharacterControl::HitRoute>& MyCharacterControl::HitRoutes() {
    // These handlers take the whole hit rather than just the object, and they use hit.gameObject
    // without a check; the dispatcher guarantees it is set.
    static const std::vector<HitRoute> routes = {
        {"MyBoard", &MyCharacterControl::OnHitBoard},
        {"MyPushBox", &MyCharacterControl::OnHitPushBox},
        {"MyDeadBox_1", &MyCharacterControl::OnHitDeadBox1},
        {"MyDeadBox_2", &MyCharacterControl::OnHitDeadBox2},
        {"MyRotateBox", &MyCharacterControl::OnHitMyRotateBox},
        {"MyLiftingBox", &MyCharacterControl::OnHitMyLiftingBox},
    };
    return routes;
}

// Contacts count only during a run. A route without an enter handler is skipped before its tag is
// compared, so entering Trigger_Road does nothing.
void MyCharacterControl::OnTriggerEnter(Collider& other) {
    if (!m_bStart) return;
    SceneObject& volume = other.Owner();
    for (const TriggerRoute& route : TriggerRoutes()) {
        if (!route.enter || !volume.CompareTag(route.tag)) continue;
        (this->*route.enter)(volume);
        return;
    }
}

// Mirrors OnTriggerEnter with the exit handlers. An exit that arrives while m_bStart is false is
// dropped too.
void MyCharacterControl::OnTriggerExit(Collider& other) {
    if (!m_bStart) return;
    SceneObject& volume = other.Owner();
    for (const TriggerRoute& route : TriggerRoutes()) {
        if (!route.exit || !volume.CompareTag(route.tag)) continue;
        (this->*route.exit)(volume);
        return;
    }
}

void MyCharacterControl::OnControllerColliderHit(const ControllerColliderHit& hit) {
    if (!m_bStart || !hit.gameObject) return;
    for (const HitRoute& route : HitRoutes()) {
        if (!hit.gameObject->CompareTag(route.tag)) continue;
        (this->*route.hit)(hit);
        return;
    }
}

void MyCharacterControl::ShowEffect(const std::string& effectName, const Vec3& position) {
    ShowOneOffEffect(GetWorld(), effectName, position);
}

namespace {
Vec3 EffectPoint(const Transform& t) { return t.Position() + Vec3(0, 2.5f, 0); }
} // namespace

// Must run before the object is destroyed, since the remains are made from it. Null is accepted,
// so callers can pass an optional part.
void MyCharacterControl::ShowRemains(SceneObject* broken) {
    if (!broken) return;
    const Vec3 at = GetTransform().Position();
    feedback::ShowRemains(GetWorld(), *broken, at, at.y);
}

// Obstacles go at once, so the same move cannot touch them twice.
void MyCharacterControl::OnHitDeadBox1(const ControllerColliderHit& hit) {
    if (!m_bStart) return;
    ShowRemains(hit.gameObject);
    GetWorld().DestroyNow(hit.gameObject);
    // An angry runner smashes the box and runs on; otherwise the touch is fatal whatever the food.
    if (m_bAngry) ShowEffect("broken_red", EffectPoint(GetTransform()));
    else Dead("die");
}

// Shared by the second dead box and the rotating box, which differ only in their effect. The
// obstacle goes in every case, and an angry runner pays nothing.
void MyCharacterControl::HitCostingFood(SceneObject* touched, const char* effect) {
    if (!m_bStart) return;
    ShowRemains(touched);
    GetWorld().DestroyNow(touched);
    ShowEffect(effect, EffectPoint(GetTransform()));
    if (m_bAngry) return;
    // Exactly 80 food is already fatal, while 81 leaves 1, so the subtraction never brings food to
    // zero.
    if (MyGameLogic::Instance()->m_curStageFood <= 80) Dead("die");
    else MyGameLogic::Instance()->ChangeStageFood(-80);
}

void MyCharacterControl::OnHitDeadBox2(const ControllerColliderHit& hit) { HitCostingFood(hit.gameObject, "broken_red"); }

void MyCharacterControl::OnHitMyRotateBox(const ControllerColliderHit& hit) { HitCostingFood(hit.gameObject, "broken_blue"); }

void MyCharacterControl::OnHitBoard(const ControllerColliderHit& hit) {
    if (!m_bStart) return;
    if (!m_bAngry) {
        // A board simply blocks a runner that is not angry; all it shows is the bump.
        const Transform& root = GetTransform();
        // The effect shows only when BumpBoard reports a bump. Its place grows with the body: at
        // scale 1 it is 0.35 ahead of the runner and 1.2 up.
        if (feedback::BumpBoard(*hit.gameObject, m_hips.Get(), root.Forward()))
            ShowEffect("bump", root.Position() + root.Forward() * (0.35f * m_curScale) + Vec3(0, 1.2f * m_curScale, 0));
        return;
    }
    ShowEffect("broken_green", EffectPoint(GetTransform()));
    ShowRemains(hit.gameObject);
    GetWorld().DestroyNow(hit.gameObject);
}

void MyCharacterControl::OnHitMyLiftingBox(const ControllerColliderHit& hit) {
    if (!m_bStart) return;
    // Angry, the runner removes the object it hit and carries on. Otherwise the part held in
    // `lifting` is removed instead and the runner dies, even when the hit object has no
    // MyLiftingBox.
    if (m_bAngry) {
        ShowRemains(hit.gameObject);
        GetWorld().DestroyNow(hit.gameObject);
        return;
    }
    if (MyLiftingBox* box = hit.gameObject->GetComponent<MyLiftingBox>()) {
        ShowEffect("broken_black", EffectPoint(GetTransform()));
        ShowRemains(box->lifting.Get());
        GetWorld().DestroyNow(box->lifting.Get());
    }
    Dead("die");
}

// A piece counts when the runner leaves it, not when it steps on. The counter is raised before the
// slider is refreshed.
void MyCharacterControl::OnTriggerExitRoad(SceneObject&) {
    MyGameLogic::Instance()->m_curRoadTrigger += 1;
    MainUI::Instance()->UpdateDistanceSlider();
}

void MyCharacterControl::OnEnterEndPlant(SceneObject&) {
    m_bEndRoad = true;
    MyGameStage::Instance()->ShowLihuaEffects();
    // Must come before the camera settings below: ending an angry spell sets wantedDistance to 12,
    // which would otherwise replace the 8 chosen here. It also starts a scale tween on the body.
    StopAngryPower();
    Transform& root = GetTransform();
    // Without a fight point the target is the runner's own position, which makes the distance left
    // to move zero.
    const Vec3 fight = fightPoint ? fightPoint->GetTransform().Position() : root.Position();
    const Vec3 v = fight - root.Position();
    // The horizontal part is the full offset to the fight point, not a unit vector; the fixed -10
    // points the movement downwards.
    m_currentDirection = Vec3(v.x, -10, v.z);
    MyFollowCamera* camera = MyFollowCamera::Instance();
    camera->SetTarget(&Owner());
    camera->wantedDistance = 8;
    camera->wantedHeight = 2;
    if (bodyTransform) {
        // Finishes running tweens at their end values, including the scale change StopAngryPower
        // may just have started, before the body's local rotation is reset.
        DOComplete(bodyTransform->GetTransform());
        bodyTransform->GetTransform().SetLocalEulerAngles({0, 0, 0});
    }
    root.LookAt(fight, axis::Up);
    // Height is left out: an offset of (3, 5, 4) gives a distance of 5.
    m_finishMoveDistance = glm::length(Vec2(v.x, v.z));
}
