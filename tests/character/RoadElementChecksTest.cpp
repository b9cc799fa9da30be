// The element checks name each template fault of coins, slow floors and boxes, and pass the real templates.
#include "TestWorld.h"

#include "character/MyGold.h"
#include "character/MyPushBox.h"
#include "character/MySlowFloor.h"
#include "character/RoadElementChecks.h"
#include "engine/assets/SceneLoader.h"
#include "engine/physics/BoxCollider.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mp;

namespace {
// Each row of the table below names a packaged template, a lambda that damages one instance of it,
// and a fragment of the message expected for that damage. The one parameterized test loads the
// template, requires no findings while it is whole, applies the damage and then requires a single
// finding that contains the fragment. The lambda returns the tree to check, because the faulty
// tree is not always the one that was loaded.
struct Fault {
    const char* name;
    const char* templatePath;
    std::function<SceneObject*(World&, SceneObject&)> breakIt;  // returns the tree to check
    const char* said;  // part of the finding
};

class RoadElementChecksTest : public ::testing::TestWithParam<Fault> {
protected:
    test::TestWorld tw;
};

TEST_P(RoadElementChecksTest, NamesTheFaultOfABrokenTemplate) {
    const Fault& f = GetParam();
    SceneObject* o = SceneLoader::Instantiate(tw.world, f.templatePath);
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(CheckRoadElements(*o).empty()) << "the packaged template is sound";
    // The same instance has just been checked whole, so whatever is found now comes from the
    // damage.
    const auto findings = CheckRoadElements(*f.breakIt(tw.world, *o));
    // Fatal on purpose: the next line reads findings[0], which does not exist when nothing was
    // found.
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_NE(findings[0].find(f.said), std::string::npos) << findings[0];
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RoadElementChecksTest,
    ::testing::Values(
        Fault{"CoinWithoutItsComponent", "Elements/Gold", [](World& w, SceneObject& o) { w.DestroyNow(o.GetComponent<MyGold>()); return &o; }, "ignored"},
        Fault{"CoinOnASolid", "Elements/Gold", [](World&, SceneObject& o) { o.GetComponent<Collider>()->SetTrigger(false); return &o; }, "trigger"},
        Fault{"FloorWithoutItsComponent", "Elements/SlowFloor",
              [](World& w, SceneObject& o) { w.DestroyNow(o.GetComponent<MySlowFloor>()); return &o; }, "without MySlowFloor"},
        Fault{"FloorThatDoesNotScroll", "Elements/SlowFloor", [](World&, SceneObject& o) { o.GetComponent<MySlowFloor>()->floor_mat.reset(); return &o; },
              "floor_mat"},
        Fault{"BoxWithoutItsNumber", "Elements/PushBox", [](World&, SceneObject& o) { o.GetComponent<MyPushBox>()->numberTxt = nullptr; return &o; },
              "numberTxt"},
        Fault{"BoxUnderThePushRay", "Elements/PushBox",
              [](World&, SceneObject& o) {
                  // The collider now spans y from 0.6 - 0.6 = 0 to 0.6 + 0.6 = 1.2 in its own
                  // space, a top the checks must report as too low for the ray.
                  auto* solid = o.GetComponent<BoxCollider>();
                  solid->SetSize({2, 1.2f, 2});
                  solid->SetCenter({0, 0.6f, 0});
                  return &o;
              },
              "push ray"},
        Fault{"ApproachOutsideABox", "Elements/PushBox",
              [](World& w, SceneObject& o) {
                  // The approach moves under a new parent that has no box, and that parent is
                  // returned. Returning the loaded object would check the box again instead of the
                  // stray approach.
                  SceneObject* piece = w.CreateObject("Piece");
                  o.Find("Approach")->SetParent(piece);
                  return piece;
              },
              "outside any box"},
        Fault{"BoxUntagged", "Elements/PushBox", [](World&, SceneObject& o) { o.SetTag("Untagged"); return &o; }, "not tagged"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
