// Pickups and spinning bars turn a fixed step per frame, whatever the frame time; one far from the viewer
// sleeps and, back in view, has turned as far as if it had spun all along.
#include "TestWorld.h"

#include "character/MyFood.h"
#include "character/MyRotateBox.h"
#include "engine/scene/UpdateCulling.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mp;

namespace {

// Runs one scenario over two components, MyFood and MyRotateBox, so both are held to the same
// turning rule. A SpinCase adds the component and sets its speed, and the test then moves the
// viewer near, away and near again while it runs frames. Yaw reads the heading back from the
// transform, so only the visible result is judged.
struct SpinCase {
    const char* name;
    std::function<void(SceneObject&, float speed)> add;
};

class SpinnersTest : public ::testing::TestWithParam<SpinCase> {
protected:
    // Heading about the vertical axis, from where the turned forward vector points on the ground.
    // atan2 answers from -180 to 180, so negatives are shifted up: 245 degrees of turning reads as
    // -115 and is returned as 245.
    float Yaw() const {
        const Vec3 f = spinner->GetTransform().Rotation() * axis::Forward;
        float yaw = std::atan2(f.x, f.z) * kRadToDeg;
        return yaw < 0 ? yaw + 360 : yaw;
    }
    void Frames(int n) {
        // Alternates frames of 1/60 s and 1/20 s, so a turn scaled by frame time would miss the
        // expected angle.
        for (int i = 0; i < n; ++i) tw.Frame(i % 2 ? 1.0f / 20 : 1.0f / 60);
    }
    test::TestWorld tw;
    SceneObject* spinner = nullptr;
};

TEST_P(SpinnersTest, TurnsItsStepEachFrameAndCatchesUpAfterASleep) {
    spinner = tw.world.CreateObject(GetParam().name);
    spinner->GetTransform().SetPosition({0, 0, 300});
    GetParam().add(*spinner, 7);
    SceneObject* viewer = tw.world.CreateObject("Viewer");
    viewer->GetTransform().SetPosition({0, 5, 290});
    tw.world.Culling().SetFocus(viewer, 100);
    Frames(4);
    EXPECT_NEAR(Yaw(), 28, 1e-3f) << "7 degrees a frame, long frames or short";

    viewer->GetTransform().SetPosition({0, 5, -12});  // the viewer runs off: the spinner sleeps
    Frames(30);
    EXPECT_NEAR(Yaw(), 28, 1e-3f) << "asleep, it has not turned";
    viewer->GetTransform().SetPosition({0, 5, 250});
    Frames(1);
    // The 4 frames awake, 30 asleep and 1 back in view make 35, and 35 * 7 = 245.
    EXPECT_NEAR(Yaw(), 35 * 7 % 360, 1e-2f) << "35 frames of 7 degrees";
}

INSTANTIATE_TEST_SUITE_P(Spinners, SpinnersTest,
                         ::testing::Values(SpinCase{"Food",
                                                    [](SceneObject& o, float speed) {
                                                        o.AddComponent<MyFood>()->rotateSpeed = speed;
                                                    }},
                                           SpinCase{"RotateBox",
                                                    [](SceneObject& o, float speed) {
                                                        o.AddComponent<MyRotateBox>()->rotateSpeed = speed;
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
