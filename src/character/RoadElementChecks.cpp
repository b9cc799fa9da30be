// Checks of the road elements' templates against what the runner's handlers and the components expect.
#include "character/RoadElementChecks.h"

#include "character/MyGold.h"
#include "character/MyPushBox.h"
#include "character/MySlowFloor.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/SceneObject.h"

using namespace mp;

namespace {
// Walks a template's object tree and collects one text line per mismatch between an object's tag,
// its collider and its components. CheckRoadElements starts the recursion and owns the list; Check
// handles one object, then its children in order, so findings come out parent first. Nothing in
// the tree is changed.
constexpr float kPushRayHeight = 1.8f;  // the runner's push ray, above the road

void Check(const SceneObject& o, const SceneObject& root, std::vector<std::string>& out) {
    auto say = [&](const std::string& what) { out.push_back(o.Path() + ": " + what); };
    const Collider* volume = o.GetComponent<Collider>();
    // Reports at most one collider finding: a missing collider, or else one of the wrong kind.
    // Only the collider that GetComponent returns is looked at.
    auto needs = [&](bool trigger) {
        if (!volume) say("tagged " + o.Tag() + " but has no collider: never met");
        else if (volume->IsTrigger() != trigger) say(std::string("tagged ") + o.Tag() + " wants a " + (trigger ? "trigger" : "solid") + " collider");
    };
    if (o.CompareTag("MyGold")) {
        needs(true);
        if (!o.GetComponent<MyGold>()) say("a coin without MyGold is ignored");
    } else if (o.CompareTag("MySlowFloor")) {
        needs(true);
        const MySlowFloor* floor = o.GetComponent<MySlowFloor>();
        if (!floor) say("a slow floor without MySlowFloor");
        else if (!floor->floor_mat) say("a slow floor without floor_mat does not scroll");
    } else if (o.CompareTag("MyPushBox")) {
        needs(false);
        const MyPushBox* box = o.GetComponent<MyPushBox>();
        if (!box) say("a box without MyPushBox is never pushed");
        else if (!box->box || !box->tbox || !box->numberTxt) say("a box needs its box, tbox and numberTxt");
        // The push goes on while the ray ahead sees the box: it must stand taller than the ray.
        if (const auto* solid = o.GetComponent<BoxCollider>()) {
            // Height of the collider's top above the root, taking the box as upright. With the
            // object at root height, centre y 1 and size y 2, a scale of 1 gives 2 and passes; a
            // scale of 0.8 gives 1.6 and is reported.
            const float top = o.GetTransform().Position().y - root.GetTransform().Position().y +
                              (solid->Center().y + solid->Size().y / 2) * o.GetTransform().LossyScale().y;
            if (top <= kPushRayHeight) say("a box no taller than the push ray at 1.8");
        }
    } else if (o.CompareTag("MyPushBox_Trigger")) {
        needs(true);
        if (!o.GetComponentInParent<MyPushBox>()) say("an approach volume outside any box");
    }
    // MyPushBox_Trigger is left out on purpose of this test: an element component placed on an
    // approach volume is reported too.
    const bool tagged = o.CompareTag("MyGold") || o.CompareTag("MySlowFloor") || o.CompareTag("MyPushBox");
    if (!tagged && (o.GetComponent<MyGold>() || o.GetComponent<MySlowFloor>() || o.GetComponent<MyPushBox>()))
        say("an element component on an object not tagged for it: never met");
    // The same root goes down the whole recursion, so heights are measured from the base of the
    // piece and not from the parent.
    for (const auto& child : o.Children()) Check(*child, root, out);
}
} // namespace

std::vector<std::string> CheckRoadElements(const SceneObject& root) {
    std::vector<std::string> out;
    Check(root, root, out);
    return out;
}
