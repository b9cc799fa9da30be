// The real game scene with a live runner, plus a bare test floor off the road where real road-element
// templates are laid in front of the runner and met through its own controller and the physics triggers.
#pragma once
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "game/MyGameLogic.h"

#include <algorithm>
#include <string>
#include <vector>

namespace mp::test {

class RoadElementsFixture : public ::testing::Test {
protected:
    static constexpr float kPadX = 300;  // far from the road: no walls, no pickups

    RoadElementsFixture() {
        g.Frame();
        runner = MyCharacterControl::Instance();
        logic = MyGameLogic::Instance();
        SceneObject* pad = g.world->CreateObject("TestPad");
        pad->GetTransform().SetPosition({kPadX, -0.5f, 0});
        pad->GetTransform().SetLocalScale({60, 1, 400});
        pad->AddComponent<BoxCollider>();
        runner->StartRun();
    }

    // A road-element template at a world position on the pad, turned by `yaw` degrees.
    SceneObject* Place(const std::string& templatePath, Vec3 at, float yaw = 0) {
        SceneObject* o = SceneLoader::Instantiate(*g.world, templatePath);
        EXPECT_NE(o, nullptr) << templatePath;
        if (!o) return nullptr;
        o->GetTransform().SetPosition(at);
        o->GetTransform().SetLocalEulerAngles({0, yaw, 0});
        return o;
    }
    // Puts the runner on the pad, facing `yaw`, standing on the floor.
    void Stand(Vec3 at, float yaw = 0) {
        runner->GetTransform().SetPosition(at);
        runner->GetTransform().SetLocalEulerAngles({0, yaw, 0});
    }
    // Hands a trigger contact to the runner as the physics would.
    void Enter(SceneObject* volume) { runner->OnTriggerEnter(*volume->GetComponentInChildren<Collider>()); }
    void Exit(SceneObject* volume) { runner->OnTriggerExit(*volume->GetComponentInChildren<Collider>()); }

    std::vector<std::string> Sounds() { return g.world->System<AudioSystem>().TakeSounds(); }
    static bool Has(const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    }
    // The newest copy of an effect template in the scene, or null.
    SceneObject* Effect(const std::string& name) {
        SceneObject* found = nullptr;
        for (const auto& root : g.world->Roots())
            if (root->Name() == name + "(Clone)" && !root->IsDestroyed()) found = root.get();
        return found;
    }
    int Food() const { return logic->m_curStageFood; }

    GameWorld g;
    MyCharacterControl* runner = nullptr;
    MyGameLogic* logic = nullptr;
};

} // namespace mp::test
