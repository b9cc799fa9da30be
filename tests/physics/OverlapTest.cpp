// Tests of region queries: which colliders a box meets, with their exact bounds, by layer and trigger flag.
#include "PhysicsFixture.h"

#include "engine/scene/Layers.h"

#include <algorithm>

namespace mp::test {
namespace {

// Places boxes, asks OverlapBox for a region given as centre and half extents, and compares the
// colliders reported. Names reduces hits to object names in the order returned, so the comparisons
// check order as well as membership. No test steps the world: queries must see objects as they
// were just created, moved or switched off. The last test builds a world of its own for each case
// and compares collider pointers instead.
class OverlapTest : public PhysicsFixture, public ::testing::Test {
protected:
    std::vector<std::string> Names(const Vec3& center, const Vec3& half, uint32_t mask = Layers::kEverything,
                                   QueryTriggers triggers = QueryTriggers::Ignore) {
        std::vector<std::string> names;
        for (const OverlapHit& hit : physics.OverlapBox(center, half, mask, triggers)) names.push_back(hit.gameObject->Name());
        return names;
    }
};

struct RegionCase {
    const char* name;
    Vec3 center, half;
    std::vector<std::string> found;
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the one from OverlapTest.
class OverlapRegionTest : public OverlapTest, public ::testing::WithParamInterface<RegionCase> {};

// Box A spans x 0..2, B spans x 4..6 (turned 90 degrees, so its long side lies along z), both y 0..1, z -0.5..0.5 for A.
TEST_P(OverlapRegionTest, FindsWhatItsBoundsMeetAndNothingElse) {
    Box("A", {1, 0.5f, 0}, {2, 1, 1});
    SceneObject* b = Box("B", {5, 0.5f, 0}, {4, 1, 2});
    b->GetTransform().SetEulerAngles({0, 90, 0});  // now 2 across x (4..6), 4 along z (-2..2)
    EXPECT_EQ(Names(GetParam().center, GetParam().half), GetParam().found);
}

// Regions are centre plus or minus half. The gap case spans x 2.1..3.9, between A's end at 2 and
// B's start at 4. The next two start at x = 2.05, which misses A, and at 1.99, which meets it. At
// z 1.8..2.0 only the turned B is found, since unturned it would end at z = 1.
INSTANTIATE_TEST_SUITE_P(Regions, OverlapRegionTest,
                         ::testing::Values(RegionCase{"both", {3, 0.5f, 0}, {3, 1, 1}, {"A", "B"}},
                                           RegionCase{"gap between them", {3, 0.5f, 0}, {0.9f, 1, 1}, {}},
                                           // The broadphase pads its bounds; an edge is where the shape itself ends.
                                           RegionCase{"just short of A's face", {2.1f, 0.5f, 0}, {0.05f, 1, 1}, {}},
                                           RegionCase{"touching A's face", {2.05f, 0.5f, 0}, {0.06f, 1, 1}, {"A"}},
                                           RegionCase{"B's turned length", {5, 0.5f, 1.9f}, {0.1f, 0.1f, 0.1f}, {"B"}},
                                           RegionCase{"past B's turned end", {5, 0.5f, 2.2f}, {0.1f, 0.1f, 0.1f}, {}},
                                           RegionCase{"above both", {3, 1.5f, 0}, {4, 0.3f, 3}, {}}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             // GoogleTest allows only letters, digits and underscores here, so
                             // "past B's turned end" becomes "past_B_s_turned_end". Names must
                             // still differ after this. The cast is needed because isalnum is
                             // undefined for negative char values.
                             for (char& c : n) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

TEST_F(OverlapTest, BoundsAreTheShapesOwnInTheWorld) {
    SceneObject* b = Box("B", {5, 0.5f, 0}, {4, 1, 2});
    b->GetTransform().SetEulerAngles({0, 90, 0});
    const auto hits = physics.OverlapBox({5, 0.5f, 0}, {1, 1, 1}, Layers::kEverything);
    // Stops the test here if nothing was found, since hits[0] would then be out of range.
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].boundsMin.x, 4, 1e-4f);
    EXPECT_NEAR(hits[0].boundsMax.x, 6, 1e-4f);
    EXPECT_NEAR(hits[0].boundsMin.z, -2, 1e-4f);
    EXPECT_NEAR(hits[0].boundsMax.z, 2, 1e-4f);
    EXPECT_NEAR(hits[0].boundsMax.y, 1, 1e-4f);
    EXPECT_EQ(hits[0].collider, b->GetComponent<BoxCollider>());
}

TEST_F(OverlapTest, LayersTriggersAndSwitchedOffColliders) {
    Box("Plain", {0, 0, 0}, {1, 1, 1});
    Box("Wall", {0, 0, 0}, {1, 1, 1})->SetLayer(Layers::NameToLayer("CameraRay"));
    Trigger("Zone", {0, 0, 0}, {1, 1, 1});
    Box("Off", {0, 0, 0}, {1, 1, 1})->SetActive(false);
    const Vec3 c{0, 0, 0}, h{1, 1, 1};
    // All four boxes lie inside the region: Zone is left out because Names ignores triggers by
    // default, Off because it is inactive.
    EXPECT_EQ(Names(c, h), (std::vector<std::string>{"Plain", "Wall"}));
    EXPECT_EQ(Names(c, h, Layers::Mask({"CameraRay"})), std::vector<std::string>{"Wall"});
    EXPECT_EQ(Names(c, h, Layers::kEverything, QueryTriggers::Collide), (std::vector<std::string>{"Plain", "Wall", "Zone"}));
    // A half extent of -1 puts the region's minimum x at 1 and its maximum at -1.
    EXPECT_TRUE(Names(c, {-1, 1, 1}).empty()) << "a box turned inside out holds nothing";
}

TEST_F(OverlapTest, SeesCollidersWhereTheyWereJustMoved) {
    SceneObject* box = Box("Moved", {0, 0, 0}, {1, 1, 1});
    EXPECT_EQ(Names({0, 0, 0}, {0.6f, 0.6f, 0.6f}).size(), 1u);
    // No step or explicit sync follows, so the query itself has to take account of the move.
    box->GetTransform().SetPosition({10, 0, 0});
    EXPECT_TRUE(Names({0, 0, 0}, {0.6f, 0.6f, 0.6f}).empty());
    EXPECT_EQ(Names({10, 0, 0}, {0.6f, 0.6f, 0.6f}), std::vector<std::string>{"Moved"});
}

} // namespace
TEST_F(OverlapTest, CollidersLeftBehindStillFollowTheirTransforms) {
    // Colliders leave in different orders (first made, last made, one of two on a transform); those left
    // must still be found where their transforms move them.
    struct Case {
        const char* name;
        // Indices 0 to 5 are the boxes in order of creation; 6 is the sphere that shares the last
        // box's object.
        std::vector<int> leave;  // indices of the boxes whose collider goes
    };
    const Case cases[] = {
        {"the first", {0}},
        {"the last", {5}},
        {"the middle, then the first", {2, 0}},
        {"one of the pair on one transform", {6}},
        {"all but two", {0, 1, 2, 4, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh world per case keeps colliders removed in one case from affecting the next.
        World w;
        w.Time().fixedDeltaTime = kDt;
        PhysicsWorld& ph = w.System<PhysicsWorld>();
        std::vector<SceneObject*> objects;
        std::vector<Collider*> colliders;
        for (int i = 0; i < 6; ++i) {
            SceneObject* o = w.CreateObject("Box" + std::to_string(i));
            o->GetTransform().SetPosition({10.0f * i, 0, 0});
            objects.push_back(o);
            colliders.push_back(o->AddComponent<BoxCollider>());
        }
        // A second collider on the last box's transform.
        auto* second = objects[5]->AddComponent<SphereCollider>();
        colliders.push_back(second);
        // Syncs while all seven colliders exist, so the removals below act on colliders that have
        // already been through a sync.
        ph.SyncTransforms();
        // Only the component goes; its object stays and is moved below. The vector is not shrunk,
        // so later indices still fit, but the removed entries dangle and must not be dereferenced.
        for (int i : c.leave) w.DestroyNow(colliders[i]);
        for (size_t i = 0; i < objects.size(); ++i) objects[i]->GetTransform().SetPosition({10.0f * i, 50, 0});
        // Spans x -15..65 and y 49..51, enough for the whole row at x 0..50 after its move up to y
        // = 50.
        const auto hits = ph.OverlapBox({25, 50, 0}, {40, 1, 1}, ~0u, QueryTriggers::Collide);
        std::vector<Collider*> found, expected;
        for (const auto& h : hits) found.push_back(h.collider);
        // Keeps creation order: "all but two" removes 0, 1, 2, 4 and 6, which leaves the boxes at
        // indices 3 and 5.
        for (size_t i = 0; i < colliders.size(); ++i)
            if (std::find(c.leave.begin(), c.leave.end(), static_cast<int>(i)) == c.leave.end()) expected.push_back(colliders[i]);
        EXPECT_EQ(found, expected) << "every collider left, at its transform's new place, in the order made";
        // The same x range at the old height, y -1..1, where a collider that missed the move would
        // still show up.
        EXPECT_TRUE(ph.OverlapBox({25, 0, 0}, {40, 1, 1}, ~0u, QueryTriggers::Collide).empty()) << "none stays behind";
    }
}

} // namespace mp::test
