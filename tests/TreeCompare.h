// Two built object trees compared field by field: names, tags, layers, activity, local placement, the
// components in order with their enabled flags and every declared field, and the colliders they put in the
// physics.
#pragma once
#include "engine/assets/Fields.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mp::test {

inline std::string Text(const Vec3& v) { return Json::array({v.x, v.y, v.z}).dump(); }
inline std::string Text(const Quat& q) { return Json::array({q.w, q.x, q.y, q.z}).dump(); }

inline void ExpectSameTree(SceneObject& a, SceneObject& b) {
    SCOPED_TRACE(a.Path());
    EXPECT_EQ(a.Name(), b.Name());
    EXPECT_EQ(a.Tag(), b.Tag());
    EXPECT_EQ(a.Layer(), b.Layer());
    EXPECT_EQ(a.ActiveSelf(), b.ActiveSelf());
    EXPECT_EQ(a.ActiveInHierarchy(), b.ActiveInHierarchy());
    const Transform& ta = a.GetTransform();
    const Transform& tb = b.GetTransform();
    EXPECT_EQ(Text(ta.LocalPosition()), Text(tb.LocalPosition()));
    EXPECT_EQ(Text(ta.LocalRotation()), Text(tb.LocalRotation()));
    EXPECT_EQ(Text(ta.LocalScale()), Text(tb.LocalScale()));
    ASSERT_EQ(a.Components().size(), b.Components().size());
    for (size_t i = 0; i < a.Components().size(); ++i) {
        Component& ca = *a.Components()[i];
        Component& cb = *b.Components()[i];
        ASSERT_EQ(ca.Type().name, cb.Type().name);
        SCOPED_TRACE(ca.Type().name);
        EXPECT_EQ(ca.Enabled(), cb.Enabled());
        Json da = WriteComponentFields(ca);
        Json db = WriteComponentFields(cb);
        ca.AddToDump(da);
        cb.AddToDump(db);
        EXPECT_EQ(da.dump(), db.dump());
    }
    ASSERT_EQ(a.ChildCount(), b.ChildCount());
    for (size_t i = 0; i < a.ChildCount(); ++i) ExpectSameTree(*a.Child(i), *b.Child(i));
}

// The colliders of `root`'s tree in the physics, in the order they were registered, with their world bounds.
inline std::vector<std::string> CollidersOf(World& world, const SceneObject& root) {
    std::vector<std::string> out;
    const auto hits = world.System<PhysicsWorld>().OverlapBox(Vec3(0), Vec3(1e5f), ~0u, QueryTriggers::Collide);
    for (const OverlapHit& hit : hits)
        if (hit.gameObject == &root || hit.gameObject->IsChildOf(root))
            out.push_back(hit.gameObject->Path() + (hit.collider->IsTrigger() ? " trigger " : " solid ") +
                          Text(hit.boundsMin) + Text(hit.boundsMax));
    return out;
}

} // namespace mp::test
