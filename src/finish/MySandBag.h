// The punching bag at the end of every stage: wobbles under punches, rises on the finisher, then drops.
#pragma once
#include "engine/anim/Animation.h"
#include "engine/coro/Sequence.h"
#include "game/SingletonComponent.h"

#include <string>

namespace mp {
class Rigidbody;
}

class MySandBag : public mp::SingletonComponent<MySandBag> {
    MP_COMPONENT(MySandBag)
public:
    static constexpr float DECELERATION = 5;  // units per second per second

    float flyspeed = 30;     // launch speed at full food
    float maxFlyHight = 88;  // local height where the rise stops
    mp::Ref<mp::Animation> sandbagAni;
    mp::Ref<mp::Rigidbody> sandbagRigidBody;
    bool m_bFly = false;
    float m_fFlyScale = 1;
    float m_curSpeed = 30;
    bool m_bPunchScale = false;

    template <class V>
    void Fields(V& v) {
        v("flyspeed", flyspeed);
        v("maxFlyHight", maxFlyHight);
        v("sandbagAni", sandbagAni);
        v("sandbagRigidBody", sandbagRigidBody);
        v("m_bFly", m_bFly);
        v("m_fFlyScale", m_fFlyScale);
        v("m_curSpeed", m_curSpeed);
        v("m_bPunchScale", m_bPunchScale);
    }

    bool bFly() const { return m_bFly; }

    // Stands the bag, still and upright, at a stage's sandbag point (world position).
    void SetPosition(const mp::Vec3& sandBagPoint);
    // A punch-scale wobble with the hit effect; ignored while a wobble runs.
    void Punch(float endValue, float duration, int vibrato);
    void FlySandBag();
    void PlayAni(const std::string& aniName);

    // The flight step.
    void Update() override;
    void AddToDump(nlohmann::json& section) override;

private:
    void OnPunchScaleEnd();
    void FlyEnd();
    void FinishStage();
    mp::Sequence ToShowSuccessPanel();

    mp::SequenceHandle m_showPanel;  // the result panel still to open for the stage just won
};
