// The real main interface before the first run: the start screen's hint animations, the interface
// camera's widening on narrow screens and what the start view shows at its bottom edge.
#include "GameWorld.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/tween/TweenManager.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

#include <functional>

using namespace mp;

namespace {
// A hint's animated value and where its loop turns: it starts at `from`, reaches `to` after `half` seconds
// and comes back, for ever.
struct Hint {
    const char* name;
    std::function<float(MainUI&)> value;
    std::function<float(float)> to;  // from the value at the start
    float half;
};

float X(const Ref<Image>& i) { return i->GetTransform().LocalPosition().x; }
float Y(const Ref<Image>& i) { return i->GetTransform().LocalPosition().y; }
float Scale(const Ref<Image>& i) { return i->GetTransform().LocalScale().x; }
} // namespace

TEST(StartHintsTest, EachHintSwingsBetweenItsTwoEndsForEver) {
    const Hint hints[] = {
        {"drag hand across", [](MainUI& ui) { return X(ui.handImg); }, [](float) { return -200.0f; }, 1.2f},
        {"tap hand grows", [](MainUI& ui) { return Scale(ui.clickHandImage); }, [](float) { return 1.1f; }, 0.1f},
        {"tap hand dips", [](MainUI& ui) { return Y(ui.clickHandImage); }, [](float from) { return from - 15; }, 0.1f},
        {"ring grows", [](MainUI& ui) { return Scale(ui.circleImage); }, [](float) { return 2.5f; }, 0.1f},
        {"ring fades", [](MainUI& ui) { return ui.circleImage->color.a; }, [](float) { return 0.1f; }, 0.1f},
    };
    test::GameWorld g;
    MainUI* ui = MainUI::InstanceIn(*g.world);
    ASSERT_NE(ui, nullptr);
    // The values the scene gives, before the hints start moving.
    std::vector<float> from;
    for (const Hint& h : hints) from.push_back(h.value(*ui));
    g.Frame();
    const double start = g.world->Time().time - test::GameWorld::kDt;  // the hints started in the first frame
    std::vector<float> low(from), high(from);
    std::vector<bool> reached(std::size(hints), false), back(std::size(hints), false);
    while (g.world->Time().time - start < 5.0) {
        g.Frame();
        const double t = g.world->Time().time - start;
        for (size_t i = 0; i < std::size(hints); ++i) {
            const Hint& h = hints[i];
            const float v = h.value(*ui), to = h.to(from[i]), span = std::abs(to - from[i]);
            low[i] = std::min(low[i], v);
            high[i] = std::max(high[i], v);
            // Half-way through each leg's time, the far end once the leg is done (a frame either side).
            const double legs = t / h.half;
            const double nearest = std::round(legs);
            if (std::abs(legs - nearest) * h.half < 0.5 * test::GameWorld::kDt && nearest >= 1) {
                const bool atFar = static_cast<long>(nearest) % 2 == 1;
                (atFar ? reached : back)[i] = true;
                EXPECT_NEAR(v, atFar ? to : from[i], 0.06f * span) << h.name << " at " << t << " s";
            }
        }
    }
    for (size_t i = 0; i < std::size(hints); ++i) {
        SCOPED_TRACE(hints[i].name);
        const float to = hints[i].to(from[i]), span = std::abs(to - from[i]);
        EXPECT_TRUE(reached[i] && back[i]) << "both ends were sampled";
        EXPECT_GE(low[i], std::min(from[i], to) - 0.01f * span) << "never past its ends";
        EXPECT_LE(high[i], std::max(from[i], to) + 0.01f * span);
        EXPECT_GT(high[i] - low[i], 0.9f * span) << "it swings the whole way";
    }
}

TEST(StartHintsTest, TheDragHandEasesInAndOut) {
    test::GameWorld g;
    MainUI* ui = MainUI::InstanceIn(*g.world);
    const float from = X(ui->handImg);
    g.Seconds(0.3 + test::GameWorld::kDt);  // a quarter of the way in time
    const float quarter = (X(ui->handImg) - from) / (-200 - from);
    EXPECT_NEAR(quarter, 0.0625f, 0.02f) << "an in-out cubic is a sixteenth of the way at a quarter of the time";
}

TEST(InterfaceCameraTest, NarrowScreensWidenTheViewToTheDesignWidthAndWideOnesKeepIt) {
    struct Case {
        int width, height;
        bool widened;
    };
    for (const Case c : {Case{540, 960, true}, Case{1080, 2520, true}, Case{768, 1024, false}, Case{1920, 1080, false}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        test::GameWorld g;
        g.world->SetScreenSize({static_cast<float>(c.width), static_cast<float>(c.height)});
        Camera* camera = g.world->Find("/UICamera")->GetComponent<Camera>();
        const float designed = camera->orthographicSize;
        g.Frame();
        const float aspect = static_cast<float>(c.width) / static_cast<float>(c.height);
        if (c.widened) {
            EXPECT_NEAR(2 * camera->orthographicSize * aspect, UICamera::devWidth, 1e-4f) << "just the design width shows";
        } else {
            EXPECT_FLOAT_EQ(camera->orthographicSize, designed) << "a screen wide enough keeps the scene's size";
        }
    }
}

// The bottom edge of the start screen looks down just in front of the camera; on a tall screen it takes in
// more of what lies below it, and it must show the start road (or the sea beside it), never its back end.
TEST(StartViewTest, TheBottomEdgeOfEveryScreenShowsTheStartRoadNotItsBackEnd) {
    const Vec2 screens[] = {{1080, 2520}, {1080, 2340}, {412, 915}, {540, 960}, {1080, 1440}, {1280, 720}};
    for (const Vec2 size : screens) {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        test::GameWorld g({}, {}, {}, {}, size);
        const auto use = g.Use();
        g.world->SetScreenSize(size);
        g.Seconds(0.5);
        Camera* camera = Camera::Main(*g.world);
        ASSERT_NE(camera, nullptr);
        auto& physics = g.world->System<PhysicsWorld>();
        for (const float across : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << "at " << across << " of the width");
            const Ray ray = camera->ScreenPointToRay({across * (size.x - 1) + 0.5f, 0.5f});
            RaycastHit hit;
            const bool seen = physics.Raycast(ray.origin, ray.direction, 200, PhysicsWorld::kDefaultRaycastLayers, hit);
            if (across == 0.5f) {
                ASSERT_TRUE(seen) << "the middle looks at the road";
                EXPECT_EQ(hit.gameObject->Name(), "StartPad");
            } else if (seen) {
                EXPECT_NE(hit.gameObject->Name(), "StartBack") << "the back end of the start road is in view";
            }
        }
    }
}
