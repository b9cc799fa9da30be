// A numbered box on the road: pushed head-on it counts down, costs the runner 5 food a unit, creeps
// forward 1.5 units over the whole push and bursts at 0.
#pragma once
#include "engine/fx/TextMesh.h"
#include "engine/scene/Component.h"
#include "engine/scene/World.h"

#include <string>

class MyPushBox : public mp::Component {
    MP_COMPONENT(MyPushBox)
public:
    // Exclusive upper bound of the next box's number: each box raises it, every stage build resets it.
    static constexpr int FIRST_RANGE = 12;
    static constexpr int LAST_RANGE = 48;
    // What the boxes of the stage being played share; each world keeps its own.
    struct Stage : mp::WorldSystem {
        explicit Stage(mp::World&) {}
        int pushBoxRange = FIRST_RANGE;
        int burstThisStage = 0;  // boxes burst since the stage was built (for the dump)
    };
    static Stage& StageOf(mp::World& world) { return world.System<Stage>(); }
    // Back to the first box of a stage.
    static void ResetStage(mp::World& world) {
        Stage& stage = StageOf(world);
        stage.pushBoxRange = FIRST_RANGE;
        stage.burstThisStage = 0;
    }

    mp::Ref<mp::TextMesh> numberTxt;
    mp::Ref<mp::SceneObject> box;   // opaque model
    mp::Ref<mp::SceneObject> tbox;  // see-through model
    float m_boxValue = 10;
    float m_curBoxValue = 10;
    bool m_bPush = false;
    int m_lastValue = 0;
    float m_pushSpeed = 15;  // units of number per second of pushing
    bool m_bTransparent = false;
    // While pushed, the number stands this far (scene units, its lower edge) over the pusher's head point,
    // clear of the food bar there, and turns to the camera: a big runner would hide it on the face. 0: it
    // stays on the face.
    float numberLift = 0;

    template <class V>
    void Fields(V& v) {
        v("numberTxt", numberTxt);
        v("box", box);
        v("tbox", tbox);
        v("m_boxValue", m_boxValue);
        v("m_curBoxValue", m_curBoxValue);
        v("m_bPush", m_bPush);
        v("m_lastValue", m_lastValue);
        v("m_pushSpeed", m_pushSpeed);
        v("m_bTransparent", m_bTransparent);
        v("numberLift", numberLift);
    }

    void SetTransparent(bool bTransparent);
    void SetPush(bool bPush) { m_bPush = bPush; }
    void ShowEffect(const std::string& effectName, const mp::Vec3& position);

    void OnStart() override;
    void PostUpdate() override;

    // Where the number stands now and where it rests on the face (the box's own units).
    mp::Vec3 NumberRest() const { return m_numberRest; }

private:
    void ShowNumber(const std::string& s);
    void PlaceNumber();
    mp::Vec3 m_numberRest{0, 0, 0};
    bool m_numberRestKnown = false;
};
