// Screen shapes and safe areas: the canvas's match modes, the world's safe area from insets, and
// rectangles that follow the safe area.
#include "UiFixture.h"

#include "engine/ui/LandscapeRect.h"
#include "engine/ui/SafeArea.h"

using namespace mp;
using namespace mp::test;

namespace {
class SafeAreaTest : public UiFixture {};

struct ShapeCase {
    Vec2 screen;
    Vec2 expandSize;  // canvas units with Expand: never less than the reference either way
    Vec2 shrinkSize;  // with Shrink: never more
};
} // namespace

TEST_F(SafeAreaTest, ExpandKeepsTheWholeReferenceOnEveryShapeAndShrinkFillsIt) {
    const ShapeCase cases[] = {
        {{1080, 1920}, {1080, 1920}, {1080, 1920}},  // 9:16, the reference itself
        {{540, 960}, {1080, 1920}, {1080, 1920}},
        {{1080, 2520}, {1080, 2520}, {822.857f, 1920}},  // 9:21
        {{1080, 1440}, {1440, 1920}, {1080, 1440}},      // 3:4
        {{1280, 720}, {3413.333f, 1920}, {1080, 607.5f}},  // 16:9
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        world.SetScreenSize(c.screen);
        canvas->screenMatchMode = ScreenMatchMode::Expand;
        ExpectNear(canvas->Size(), c.expandSize, 0.01f);
        canvas->screenMatchMode = ScreenMatchMode::Shrink;
        ExpectNear(canvas->Size(), c.shrinkSize, 0.01f);
    }
}

// A layout whose blocks fit 1080 x 1280 units: portrait shapes keep the reference's scale, landscape ones
// show at least the smaller size and so draw it larger.
TEST_F(SafeAreaTest, ExpandOnALandscapeScreenKeepsOnlyItsSmallerMinimum) {
    const struct {
        Vec2 screen;
        Vec2 minimum;
        Vec2 expandSize;
    } cases[] = {
        {{1080, 1920}, {1080, 1280}, {1080, 1920}},      // 9:16: as with the reference
        {{1080, 2520}, {1080, 1280}, {1080, 2520}},      // 9:21
        {{1080, 1440}, {1080, 1280}, {1440, 1920}},      // 3:4 portrait: the reference still
        {{1080, 1080}, {1080, 1280}, {1920, 1920}},      // square: not landscape
        {{1280, 720}, {1080, 1280}, {2275.556f, 1280}},  // 16:9: 0.5625 pixels a unit, not 0.375
        {{1440, 1080}, {1080, 1280}, {1706.667f, 1280}}, // 4:3 landscape
        {{2520, 1080}, {1080, 1280}, {2986.667f, 1280}}, // 21:9
        {{1280, 720}, {0, 1280}, {3413.333f, 1920}},     // an unset side keeps the reference
        {{1280, 720}, {1080, -5}, {3413.333f, 1920}},
    };
    canvas->screenMatchMode = ScreenMatchMode::Expand;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " minimum " << c.minimum.x << "x" << c.minimum.y);
        world.SetScreenSize(c.screen);
        canvas->landscapeMinimum = c.minimum;
        ExpectNear(canvas->Size(), c.expandSize, 0.01f);
    }
}

TEST_F(SafeAreaTest, TheWorldsSafeAreaIsTheScreenLessItsInsets) {
    struct Case {
        Vec2 screen;
        Vec4 insets;  // left, bottom, right, top
        Rect expected;
    };
    const Case cases[] = {
        {{1080, 2340}, {0, 0, 0, 0}, {0, 0, 1080, 2340}},
        {{1080, 2340}, {0, 48, 0, 132}, {0, 48, 1080, 2160}},   // a notch above, a gesture bar below
        {{2340, 1080}, {132, 0, 0, 0}, {132, 0, 2208, 1080}},   // the same phone turned
        {{100, 100}, {-5, -5, 0, 0}, {0, 0, 100, 100}},         // negative insets are none
        {{100, 100}, {80, 0, 80, 0}, {49.5f, 0, 1, 100}},       // insets that meet keep the middle pixel
    };
    for (const Case& c : cases) {
        world.SetScreenSize(c.screen);
        world.SetSafeInsets(c.insets);
        ExpectNear(world.SafeArea(), c.expected);
    }
}

TEST_F(SafeAreaTest, ExpandFitsTheReferenceIntoTheSafeAreaAndARectangleFollowsIt) {
    world.SetScreenSize({1080, 2340});
    world.SetSafeInsets({0, 60, 0, 120});
    canvas->screenMatchMode = ScreenMatchMode::Expand;
    RectTransform* safe = AddRect("Safe", nullptr, {.anchorMin = {0.2f, 0.2f}, .anchorMax = {0.3f, 0.3f}, .position = {7, 7}, .size = {5, 5}});
    safe->Owner().AddComponent<SafeArea>()->margin = 10;
    RectTransform* corner = AddRect("corner", &safe->Owner(), {.anchorMin = {0, 1}, .anchorMax = {0, 1}, .pivot = {0, 1}, .size = {100, 100}});
    canvas->Layout();
    safe->Apply();
    // 2160 free pixels hold the 1920 of the reference: one pixel per unit along the width.
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 1.0f);
    ExpectNear(safe->ScreenRect(), {10, 70, 1060, 2140}, 0.01f);
    ExpectNear(corner->ScreenRect(), {10, 2110, 100, 100}, 0.01f);

    // The insets change (the phone turned, a bar appeared): the canvas lays out again by itself.
    world.SetSafeInsets({0, 0, 0, 0});
    canvas->Layout();
    ExpectNear(safe->ScreenRect(), {10, 10, 1060, 2320}, 0.01f);
    ExpectNear(corner->ScreenRect(), {10, 2230, 100, 100}, 0.01f);
}

// Content laid out for a height the free part lacks is scaled down into it whole: the rectangle keeps filling
// the free part on the screen, and a corner child lands in the screen's corner, smaller by the same scale.
TEST_F(SafeAreaTest, ContentLaidOutForMoreHeightThanIsFreeShrinksToFitAndStillFillsTheFreePart) {
    const struct {
        Vec2 screen;
        float fitHeight;
        float scale;  // the content's own scale
        float landscapeFitHeight = -1;
    } cases[] = {
        {{1280, 720}, 1600, 1},    // 1920 units free: it fits as it is
        {{1280, 720}, 0, 1},       // no height asked
        {{1920, 1080}, 2400, 1920.0f / 2400.0f},
        {{1080, 2520}, 2400, 1},
        {{1080, 2520}, 3000, 2520.0f / 3000.0f},
        // Content laid out anew for landscape asks its own height there, and only there.
        {{1920, 1080}, 2400, 1, 1800},
        {{1920, 1080}, 1000, 1920.0f / 2560.0f, 2560},
        {{1920, 1080}, 2400, 1, 0},
        {{1080, 2520}, 3000, 2520.0f / 3000.0f, 1000},
    };
    canvas->screenMatchMode = ScreenMatchMode::Expand;
    RectTransform* safe = AddRect("Safe", nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}});
    SafeArea* area = safe->Owner().AddComponent<SafeArea>();
    RectTransform* corner = AddRect("corner", &safe->Owner(), {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .size = {100, 100}});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y << " laid out for " << c.fitHeight);
        world.SetScreenSize(c.screen);
        area->fitHeight = c.fitHeight;
        area->landscapeFitHeight = c.landscapeFitHeight;
        canvas->Layout();
        safe->Apply();
        const float k = c.scale;
        EXPECT_NEAR(safe->GetTransform().LocalScale().x, k, 1e-5f);
        EXPECT_NEAR(safe->GetTransform().LocalScale().y, k, 1e-5f);
        ExpectNear(safe->ScreenRect(), {0, 0, c.screen.x, c.screen.y}, 0.05f);
        const float side = 100 * k * canvas->ScaleFactor();
        ExpectNear(corner->ScreenRect(), {c.screen.x - side, c.screen.y - side, side, side}, 0.05f);
        if (k < 1) EXPECT_NEAR(safe->GetRect().height, c.screen.x > c.screen.y && c.landscapeFitHeight >= 0 ? c.landscapeFitHeight : c.fitHeight, 0.05f)
            << "laid out as tall as asked";
    }
}

// A panel laid out one way on a phone and another on a landscape screen: the second placement holds exactly
// while the canvas is wider than tall, its children follow, and the phone's placement (with a move made
// to it) comes back when the screen turns again.
TEST_F(SafeAreaTest, ALandscapeRectPlacesItsRectangleOnlyWhileTheScreenIsWiderThanTall) {
    canvas->screenMatchMode = ScreenMatchMode::Expand;
    canvas->landscapeMinimum = {1080, 1280};
    RectTransform* panel = AddRect("Panel", nullptr, {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .pivot = {0.5f, 1}, .position = {0, -100}, .size = {600, 200}});
    RectTransform* fill = AddRect("Fill", &panel->Owner(), {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    auto* turned = panel->Owner().AddComponent<LandscapeRect>();
    turned->anchorMin = turned->anchorMax = {0, 0.5f};
    turned->pivot = {0, 0.5f};
    turned->anchoredPosition = {40, 0};
    turned->sizeDelta = {400, 300};
    turned->scale = 0.8f;
    const struct {
        Vec2 screen;
        bool landscape;
        Vec2 position, size;
        float scale;
        Rect onScreen;  // the panel's pixels
    } cases[] = {
        {{540, 960}, false, {0, -100}, {600, 200}, 1, {120, 810, 300, 100}},
        {{1280, 720}, true, {40, 0}, {400, 300}, 0.8f, {22.5f, 292.5f, 180, 135}},
        {{1080, 1440}, false, {0, -100}, {600, 200}, 1, {315, 1215, 450, 150}},  // 3:4 stays a phone's
        {{1080, 1080}, false, {0, -100}, {600, 200}, 1, {371.25f, 911.25f, 337.5f, 112.5f}},  // square too
        {{1920, 1080}, true, {40, 0}, {400, 300}, 0.8f, {33.75f, 438.75f, 270, 202.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        world.SetScreenSize(c.screen);
        canvas->Layout();
        EXPECT_EQ(turned->InUse(), c.landscape);
        ExpectNear(panel->AnchoredPosition(), c.position);
        ExpectNear(panel->SizeDelta(), c.size);
        EXPECT_FLOAT_EQ(panel->GetTransform().LocalScale().x, c.scale);
        ExpectNear(panel->ScreenRect(), c.onScreen, 0.05f);
        ExpectNear(fill->ScreenRect(), c.onScreen, 0.05f);
    }
    // A move made on the phone's layout survives a turn there and back.
    world.SetScreenSize({540, 960});
    canvas->Layout();
    panel->SetAnchoredPosition({10, -90});
    world.SetScreenSize({1280, 720});
    canvas->Layout();
    ExpectNear(panel->AnchoredPosition(), {40, 0});
    world.SetScreenSize({540, 960});
    canvas->Layout();
    ExpectNear(panel->AnchoredPosition(), {10, -90});
    ExpectNear(panel->SizeDelta(), {600, 200});
}
