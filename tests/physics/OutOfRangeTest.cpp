// Colliders that are not finite or lie far outside the world stay out of Bullet until they come back.
#include "PhysicsFixture.h"

#include "engine/core/Log.h"

#include <limits>

using namespace mp;

namespace {

// Each case takes a box that rays already hit, breaks its size, centre, position or scale, and
// steps the world. The box must then drop out of raycasts while its neighbours stay in, with one
// warning logged. Restoring its values must bring it back. Changes are checked after a Step, which
// runs whole frames, and HitsDown probes one x with a ray from y = 10 down to y = -40.
class OutOfRangeTest : public test::PhysicsFixture, public ::testing::Test {
protected:
    bool HitsDown(float x) {
        RaycastHit hit;
        return physics.Raycast({x, 10, 0}, {0, -1, 0}, 50, PhysicsWorld::kDefaultRaycastLayers, hit);
    }
    void Step(int frames = 2) {
        for (int i = 0; i < frames; ++i) {
            world.Step(kDt);
            world.EndOfFrame();
        }
    }
};

TEST_F(OutOfRangeTest, FarOrInfiniteCollidersAreKeptOutUntilTheyReturn) {
    // Static storage lets the lambdas below use it without a capture.
    static constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::function<void(SceneObject&)> breakIt;
    };
    const std::vector<Case> cases = {
        {"infinite size", [](SceneObject& o) { o.GetComponent<BoxCollider>()->SetSize({inf, 1, 1}); }},
        {"huge centre", [](SceneObject& o) { o.GetComponent<BoxCollider>()->SetCenter({-1e30f, 0, 0}); }},
        {"placed at -3e38", [](SceneObject& o) { o.GetTransform().SetPosition({-3e38f, 0, 0}); }},
        {"scaled to infinity", [](SceneObject& o) { o.GetTransform().SetLocalScale({inf, inf, inf}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Enough neighbours that the broadphase rebuilds and rebalances its trees.
        std::vector<SceneObject*> crowd;
        for (int i = 0; i < 80; ++i) crowd.push_back(Box("Crowd", {i * 3.0f + 20, 0, 0}, {1, 1, 1}));
        SceneObject* box = Box("Box", {0, 0, 0}, {2, 2, 2});
        Step();
        ASSERT_TRUE(HitsDown(0));

        // Starts only after the healthy box has been stepped and hit, so the count covers the
        // break and the three frames after it: one warning in total, not one per frame.
        LogCapture capture;
        c.breakIt(*box);
        Step(3);
        EXPECT_FALSE(HitsDown(0));
        EXPECT_TRUE(HitsDown(20)) << "the others still take part";
        EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
        EXPECT_TRUE(capture.Contains("/Box", LogLevel::Warning));

        // Each case breaks a different value, so all four are put back whichever it was.
        box->GetTransform().SetPosition({0, 0, 0});
        box->GetTransform().SetLocalScale({1, 1, 1});
        box->GetComponent<BoxCollider>()->SetSize({2, 2, 2});
        box->GetComponent<BoxCollider>()->SetCenter({0, 0, 0});
        Step();
        EXPECT_TRUE(HitsDown(0)) << "back in range, it takes part again";
        // The cases share one world; a box left at the origin would answer the next case's
        // HitsDown(0).
        world.DestroyNow(box);
        for (SceneObject* o : crowd) world.DestroyNow(o);
    }
}

} // namespace
