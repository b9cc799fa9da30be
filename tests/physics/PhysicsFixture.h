// Shared set-up of the physics tests: a world with boxes, a character and components that record contacts.
#pragma once
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/CharacterController.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace mp::test {

// Records every controller touch of its object; `onHit` lets a test act inside the callback.
class HitLog : public Component {
    MP_COMPONENT(HitLog)
public:
    struct Entry {
        std::string name;
        Vec3 point, normal, moveDirection;
        float moveLength;
    };
    std::vector<Entry> hits;
    std::function<void(const ControllerColliderHit&)> onHit;

    void OnControllerColliderHit(const ControllerColliderHit& hit) override {
        hits.push_back({hit.gameObject->Name(), hit.point, hit.normal, hit.moveDirection, hit.moveLength});
        if (onHit) onHit(hit);
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& h : hits) names.push_back(h.name);
        return names;
    }
};

// Records trigger enters and exits by the other collider's object name.
class TriggerLog : public Component {
    MP_COMPONENT(TriggerLog)
public:
    std::vector<std::string> entered, exited;
    std::vector<Collider*> enteredColliders;
    std::function<void(Collider&)> onEnter;

    void OnTriggerEnter(Collider& other) override {
        entered.push_back(other.Owner().Name());
        enteredColliders.push_back(&other);
        if (onEnter) onEnter(other);
    }
    void OnTriggerExit(Collider& other) override { exited.push_back(other.Owner().Name()); }
};

class PhysicsFixture {
protected:
    PhysicsFixture() {
        world.Time().fixedDeltaTime = kDt;  // one fixed step per frame
    }

    static constexpr float kDt = 1.0f / 60.0f;

    World world;
    PhysicsWorld& physics = world.System<PhysicsWorld>();

    SceneObject* Box(const std::string& name, const Vec3& center, const Vec3& size, SceneObject* parent = nullptr,
                     bool trigger = false) {
        SceneObject* o = world.CreateObject(name, parent);
        o->GetTransform().SetLocalPosition(center);
        auto* box = o->AddComponent<BoxCollider>();
        box->SetSize(size);
        box->SetTrigger(trigger);
        return o;
    }
    SceneObject* Trigger(const std::string& name, const Vec3& center, const Vec3& size) {
        return Box(name, center, size, nullptr, true);
    }
    // A floor whose top is at y = 0, made of pieces `length` long along +Z from z = 0 (seams between them).
    void Floor(int pieces, float length = 18, float width = 10) {
        for (int i = 0; i < pieces; ++i)
            Box("Floor" + std::to_string(i), {0, -0.5f, length * (i + 0.5f)}, {width, 1, length});
    }
    // A wall along Z whose face toward -X is at x = faceX, in pieces 18 long like the road's, from z = -18.
    void Wall(float faceX, int pieces, float length = 18) {
        for (int i = 0; i < pieces; ++i)
            Box("Wall", {faceX + 0.5f, 1, length * (i - 0.5f)}, {1, 4, length});
    }
    // A character whose capsule bottom is at `feet`, with a hit recorder.
    CharacterController* Character(const Vec3& feet, float radius = 0.5f, float height = 2, float skin = 0.05f) {
        SceneObject* o = world.CreateObject("Character");
        o->GetTransform().SetPosition(feet);
        auto* cc = o->AddComponent<CharacterController>();
        cc->SetRadius(radius);
        cc->SetHeight(height);
        cc->SetCenter({0, height / 2, 0});
        cc->SetSkinWidth(skin);
        o->AddComponent<HitLog>();
        return cc;
    }
    static HitLog& Hits(CharacterController* cc) { return *cc->GetComponent<HitLog>(); }
    static Vec3 Feet(CharacterController* cc) { return cc->GetTransform().Position(); }
};

} // namespace mp::test
