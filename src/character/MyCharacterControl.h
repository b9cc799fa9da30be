// The runner: run state, running and steering, body size, contacts with the road, failure and revival.
// The operations live in MyCharacterControl.cpp and the Character*.cpp files, one concern each.
#pragma once
#include "character/MyPushBox.h"
#include "engine/anim/Animation.h"
#include "engine/coro/Sequence.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "game/SingletonComponent.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mp {
class CharacterController;
struct RaycastHit;
}

class MyCharacterControl : public mp::SingletonComponent<MyCharacterControl> {
    MP_COMPONENT(MyCharacterControl)
public:
    static constexpr float ANGRY_SCALE = 3.0f;
    static constexpr float MIN_SCALE = 0.8f;
    static constexpr float MAX_SCALE = 2.0f;
    static constexpr float ANGRY_TIME = 5.0f;
    static constexpr float ANGRY_CDTIME = 10.0f;
    static constexpr float ANGRY_STARTTIME = 2.0f;
    // The finish.
    static constexpr float FINISH_WALK_RATE = 0.4f;   // share of the walk vector covered per second
    static constexpr int FOOD_PER_PUNCH = 50;
    static constexpr int GOLD_PER_PUNCH = 5;
    static constexpr float PUNCH_HIT_DELAY = 0.3f;    // from a punch's touch to its hit, game time
    static constexpr float SLOW_MOTION_SCALE = 0.15f;

    // Scene settings.
    mp::Ref<mp::SceneObject> fightPoint;
    mp::Ref<mp::SceneObject> crazyEffect;
    mp::Ref<mp::SceneObject> myFollow;
    mp::Ref<mp::SceneObject> bodyTransform;
    mp::Ref<mp::SceneObject> rightHandTransform;
    mp::Vec3 startPos{0, 0, 0};
    mp::Ref<mp::SceneObject> hairTransform;
    mp::Ref<mp::SceneObject> headPoint;
    float m_runSpeed = 5;

    // Set at creation.
    mp::Ref<mp::CharacterController> m_characterController;
    mp::Ref<mp::Animation> m_animation;
    mp::Ref<mp::SkinnedMeshRenderer> m_meshRenderer;
    mp::Ref<mp::SceneObject> m_hips;  // the body's pelvis joint, squashed by a bump (the clips leave its scale)

    // Run state.
    mp::Vec3 m_currentDirection{0, 0, 0};  // velocity of this frame; y is always -10
    mp::Vec3 m_mousePostion{0, 0, 0};      // pointer at the previous steering sample, pixels
    bool m_mouseHold = false;
    mp::Ref<mp::SceneObject> m_curHair;
    std::string m_curHairName;
    std::string m_curClothes = "clothes";
    std::string m_curPants = "pants";
    std::string m_curShoes = "shoes";
    std::shared_ptr<mp::Material> m_clothes, m_pants, m_shoes;
    bool m_bStart = false;
    bool m_bPush = false;
    bool m_bPunch = false;
    bool m_bEndRoad = false;
    bool m_bAtFinish = false;
    bool m_bEndFight = false;
    bool m_bSuccess = false;
    int m_hitTimes = 0;
    bool m_bAngry = false;
    float m_angryTime = 0;
    float m_lastAngryTime = 0;
    int m_nSlowFloor = 0;
    float m_finishMoveDistance = 0;
    float m_curThin = -1;
    float m_curFat = -1;
    float m_curScale = -1;
    mp::Ref<MyPushBox> m_curPushBox;

    template <class V>
    void Fields(V& v) {
        v("fightPoint", fightPoint);
        v("crazyEffect", crazyEffect);
        v("myFollow", myFollow);
        v("bodyTransform", bodyTransform);
        v("rightHandTransform", rightHandTransform);
        v("startPos", startPos);
        v("hairTransform", hairTransform);
        v("headPoint", headPoint);
        v("m_runSpeed", m_runSpeed);
        v("m_currentDirection", m_currentDirection);
        v("m_mouseHold", m_mouseHold);
        v("m_curHairName", m_curHairName);
        v("m_curClothes", m_curClothes);
        v("m_curPants", m_curPants);
        v("m_curShoes", m_curShoes);
        v("m_bStart", m_bStart);
        v("m_bPush", m_bPush);
        v("m_bPunch", m_bPunch);
        v("m_bEndRoad", m_bEndRoad);
        v("m_bAtFinish", m_bAtFinish);
        v("m_bEndFight", m_bEndFight);
        v("m_bSuccess", m_bSuccess);
        v("m_hitTimes", m_hitTimes);
        v("m_bAngry", m_bAngry);
        v("m_angryTime", m_angryTime);
        v("m_lastAngryTime", m_lastAngryTime);
        v("m_nSlowFloor", m_nSlowFloor);
        v("m_finishMoveDistance", m_finishMoveDistance);
        v("m_curThin", m_curThin);
        v("m_curFat", m_curFat);
        v("m_curScale", m_curScale);
        v("m_curPushBox", m_curPushBox);
    }

    bool success() const { return m_bSuccess; }
    bool bAngry() const { return m_bAngry; }

    void OnCreate() override;
    void OnStart() override;
    // The per-frame step, after every Update of the frame.
    void PostUpdate() override;
    void OnTriggerEnter(mp::Collider& other) override;
    void OnTriggerExit(mp::Collider& other) override;
    void OnControllerColliderHit(const mp::ControllerColliderHit& hit) override;
    void AddToDump(nlohmann::json& section) override;

    // Running.
    void StartRun();
    mp::Vec3 GetHeadPosition() const;

    // Body size and food.
    void OnTriggerFood(mp::SceneObject& food);
    void UpdateCurBody(int foodValue);
    void SetScale(float fScale);
    // The floating number of a change of the food value (called with the change that was made).
    void ShowFoodChange(int delta);

    // Gold and slow floors.
    void OnTriggerGold(mp::SceneObject& gold);
    void OnTriggerSlowFloor(mp::SceneObject& slowFloor);
    void OnTriggerExitSlowFloor(mp::SceneObject& slowFloor);

    // Pushing boxes.
    void OnTriggerPushBox(mp::SceneObject& triggerBox);
    void OnHitPushBox(const mp::ControllerColliderHit& hit);
    // Takes food for pushing (and for slow floors); an empty runner dies "tired".
    void PushBoxValue(int pushValue);

    // Angry power.
    void StartAngryPower();
    void StopAngryPower();

    // Failure, revival and restart.
    void Dead(const std::string& aniName);
    mp::Sequence ToShowReBorn(std::string aniName);
    void BackStartPoint();
    void ResetRun(bool bContinue);
    void ContinueRun();
    void OnCompleteFade3();
    void OnCompleteFade2();
    void OnCompleteFade1();

    // Contacts.
    void OnHitDeadBox1(const mp::ControllerColliderHit& hit);
    void OnHitDeadBox2(const mp::ControllerColliderHit& hit);
    void OnHitMyRotateBox(const mp::ControllerColliderHit& hit);
    void OnHitBoard(const mp::ControllerColliderHit& hit);
    void OnHitMyLiftingBox(const mp::ControllerColliderHit& hit);
    void OnTriggerExitRoad(mp::SceneObject& other);
    void ShowEffect(const std::string& effectName, const mp::Vec3& position);

    // Which handler takes a contact, by the tag of what was touched; one table for every contact kind.
    struct TriggerRoute {
        std::string_view tag;
        void (MyCharacterControl::*enter)(mp::SceneObject&);  // null: entering is ignored
        void (MyCharacterControl::*exit)(mp::SceneObject&);   // null: leaving is ignored
    };
    struct HitRoute {
        std::string_view tag;
        void (MyCharacterControl::*hit)(const mp::ControllerColliderHit&);
    };
    static const std::vector<TriggerRoute>& TriggerRoutes();
    static const std::vector<HitRoute>& HitRoutes();

    // Dressing from the skin shop.
    void UpdateSkins();
    void UpdateSkin(int tab, int idx);
    void UpdateHair(const std::string& skinName);
    void UpdateClothes(const std::string& skinName);
    void UpdatePants(const std::string& skinName);
    void UpdateShoes(const std::string& skinName);

    // The finish: the stage is won once the sandbag's flight has ended.
    void FinishStage();
    void ShowHandEffect(const std::string& effectName);
    // Normal punches allowed for a food value: one per 50, never fewer than one.
    static int HitTimesFor(int stageFood);

private:
    void UpdateMove();
    void UpdateRotation(float delta);
    void UpdateWallRay();
    // The wall on the runner's right within reach of its wall ray, and where that puts the follow point.
    bool CastWallRay(mp::RaycastHit& hit) const;
    mp::Vec3 FollowPointFor(const mp::RaycastHit& hit) const;
    void UpdatePush();
    void UpdateAngryPower();
    void SmashSlowFloor(mp::SceneObject& slowFloor);
    // The angry slider of the run HUD: its maximum and value.
    void SetCrazySlider(float maxValue, float value);
    void OnEnterEndPlant(mp::SceneObject& volume);
    void UpdateToFinish();
    void UpdateFight();
    mp::Sequence PlayPunchSound(mp::Vec3 punchDir);
    mp::Sequence PunchSandBagFly();
    void CrossFade(const char* clip);
    // Loses food on a hit, or dies when the food would not cover it.
    void HitCostingFood(mp::SceneObject* touched, const char* effect);
    // The pieces of an obstacle about to be destroyed fly off (seen only).
    void ShowRemains(mp::SceneObject* broken);
};
