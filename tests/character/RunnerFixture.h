// A runner on a long floor with a right-hand wall, a main camera that follows it, and its follow point.
#pragma once
#include "TestWorld.h"

#include "character/MyCharacterControl.h"
#include "character/MyFollowCamera.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/render/Camera.h"
#include "engine/scene/Layers.h"

namespace mp::test {

// Singletons register once per process state: build one fixture at a time, never nested.
class RunnerFixture {
public:
    RunnerFixture() {
        World& w = tw.world;
        floor = Box("Floor", {0, -0.5f, 100}, {40, 1, 400});
        rightWall = Box("RightWall", {4.15f, 1, 100}, {0.5f, 2, 400});  // taller than the wall ray at height 1
        rightWall->SetLayer(Layers::NameToLayer("CameraRay"));

        SceneObject* cam = w.CreateObject("MainCamera");
        cam->SetTag("MainCamera");
        cam->AddComponent<Camera>();
        camera = cam->AddComponent<MyFollowCamera>();

        follow = w.CreateObject("MyFollow");
        SceneObject* c = w.CreateObject("Character");
        body = w.CreateObject("Body", c);
        SceneObject* head = w.CreateObject("HeadPoint", body);
        head->GetTransform().SetLocalPosition({0, 2.4f, 0});
        controller = c->AddComponent<CharacterController>();
        controller->SetRadius(0.3f);
        controller->SetHeight(1.8f);
        controller->SetCenter({0, 0.9f, 0});
        controller->SetSkinWidth(0.02f);
        runner = c->AddComponent<MyCharacterControl>();
        runner->myFollow = follow;
        runner->bodyTransform = body;
        runner->headPoint = head;
        tw.Frame();  // starts everything
    }

    SceneObject* Box(const char* name, Vec3 pos, Vec3 size) {
        SceneObject* o = tw.world.CreateObject(name);
        o->GetTransform().SetPosition(pos);
        o->GetTransform().SetLocalScale(size);
        o->AddComponent<BoxCollider>();
        return o;
    }
    Vec3 Position() const { return runner->GetTransform().Position(); }

    TestWorld tw;
    SceneObject* floor = nullptr;
    SceneObject* rightWall = nullptr;
    SceneObject* follow = nullptr;
    SceneObject* body = nullptr;
    CharacterController* controller = nullptr;
    MyCharacterControl* runner = nullptr;
    MyFollowCamera* camera = nullptr;
};

} // namespace mp::test
