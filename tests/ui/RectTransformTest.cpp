// Rectangles: anchors, pivot and size giving the expected screen rectangle at several screen shapes,
// children following their parents, direct transform moves, and canvases placed by a camera.
#include "UiFixture.h"

#include "engine/ui/RectTransformUtility.h"

#include <cmath>

using namespace mp;
using mp::test::ExpectNear;
using mp::test::Placement;

namespace {

class RectTransformTest : public test::UiFixture {};

struct RectCase {
    const char* name;
    Placement placement;
    Rect screenAt540x960;  // pixels, worked out by hand (the canvas is 1080 x 1920 units at half scale)
};

const RectCase kRectCases[] = {
    {"centred", {.position = {0, 0}, .size = {200, 100}}, {220, 455, 100, 50}},
    {"lower left corner",
     {.anchorMin = {0, 0}, .anchorMax = {0, 0}, .pivot = {0, 0}, .position = {10, 20}, .size = {100, 50}},
     {5, 10, 50, 25}},
    {"upper right corner",
     {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .position = {-10, -20}, .size = {100, 50}},
     {485, 925, 50, 25}},
    {"stretched with a margin",
     {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .pivot = {0.5f, 0.5f}, .position = {0, 0}, .size = {-40, -40}},
     {10, 10, 520, 940}},
    {"bar along the bottom",
     {.anchorMin = {0, 0}, .anchorMax = {1, 0}, .pivot = {0.5f, 0}, .position = {0, 30}, .size = {0, 120}},
     {0, 15, 540, 60}},
    {"pivot at its upper left",
     {.anchorMin = {0.5f, 0.5f}, .anchorMax = {0.5f, 0.5f}, .pivot = {0, 1}, .position = {0, 0}, .size = {200, 100}},
     {270, 430, 100, 50}},
    {"anchored at the top, offset down",
     {.anchorMin = {0.5f, 1}, .anchorMax = {0.5f, 1}, .pivot = {0.5f, 0.5f}, .position = {100, -200}, .size = {300, 80}},
     {245, 840, 150, 40}},
};

// The same layout by its definition, for any screen: the canvas scale is the geometric mean of the
// width and height ratios (matching both equally), the canvas is the screen divided by it.
Rect ExpectedScreenRect(const Placement& p, Vec2 screen) {
    const float scale = std::sqrt(screen.x / 1080 * (screen.y / 1920));
    const Vec2 canvas = screen / scale;
    const Vec2 low = canvas * p.anchorMin, high = canvas * p.anchorMax;
    const Vec2 size = high - low + p.size;
    const Vec2 pivotAt = low + (high - low) * p.pivot + p.position;
    const Vec2 min = pivotAt - p.pivot * size;
    return {min.x * scale, min.y * scale, size.x * scale, size.y * scale};
}

TEST_F(RectTransformTest, AnchorsAndPivotGiveTheScreenRectAt540x960) {
    for (const RectCase& c : kRectCases) {
        SCOPED_TRACE(c.name);
        RectTransform* rt = AddRect(c.name, nullptr, c.placement);
        ExpectNear(rt->ScreenRect(), c.screenAt540x960);
        ExpectNear(ExpectedScreenRect(c.placement, {540, 960}), c.screenAt540x960);
        ExpectNear(rt->ScreenCenter(), c.screenAt540x960.Center());
    }
}

TEST_F(RectTransformTest, AnchorsAndPivotFollowOtherScreenShapes) {
    for (Vec2 screen : {Vec2(1080, 2400), Vec2(720, 1280), Vec2(960, 540)}) {
        SCOPED_TRACE(testing::PrintToString(screen.x) + "x" + testing::PrintToString(screen.y));
        world.SetScreenSize(screen);
        for (const RectCase& c : kRectCases) {
            SCOPED_TRACE(c.name);
            RectTransform* rt = AddRect(c.name, nullptr, c.placement);
            ExpectNear(rt->ScreenRect(), ExpectedScreenRect(c.placement, screen), 2e-3f);
            world.DestroyNow(&rt->Owner());
        }
    }
}

TEST_F(RectTransformTest, TheCanvasScalesTheReferenceResolutionToTheScreen) {
    EXPECT_FLOAT_EQ(canvas->ScaleFactor(), 0.5f);
    ExpectNear(canvas->Size(), {1080, 1920});
    world.SetScreenSize({1080, 2400});
    ExpectNear(canvas->Size(), {1080 / std::sqrt(1.25f), 2400 / std::sqrt(1.25f)});
    canvas->matchWidthOrHeight = 0;  // width only
    ExpectNear(canvas->Size(), {1080, 2400});
    canvas->matchWidthOrHeight = 1;  // height only
    ExpectNear(canvas->Size(), {1080 / 1.25f, 1920});
}

TEST_F(RectTransformTest, ChildrenFollowTheirParentsRectangle) {
    RectTransform* panel = AddRect("panel", nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {-40, -40}});
    RectTransform* corner = AddRect("corner", &panel->Owner(),
                                    {.anchorMin = {1, 1}, .anchorMax = {1, 1}, .pivot = {1, 1}, .size = {100, 100}});
    ExpectNear(corner->ScreenRect(), {480, 900, 50, 50});

    // The parent moves: the child moves with it through the transform hierarchy.
    panel->SetAnchoredPosition({20, -100});
    ExpectNear(corner->ScreenRect(), {490, 850, 50, 50});
    // The parent shrinks: the child stays in the parent's upper right corner.
    panel->SetSizeDelta({-240, -40});
    ExpectNear(corner->ScreenRect(), {440, 850, 50, 50});
    // The screen changes shape: the stretched parent and its child are laid out again.
    world.SetScreenSize({1080, 1920});
    canvas->Layout();
    ExpectNear(panel->ScreenRect(), {140, -80, 840, 1880});
    ExpectNear(corner->ScreenRect(), {880, 1700, 100, 100});
}

TEST_F(RectTransformTest, ARectInItsParentsKnownRectIsItsOwnRect) {
    // A walk over siblings hands each the parent's rectangle it found once; each must come out as asked alone.
    RectTransform* panel = AddRect("panel", nullptr, {.anchorMin = {0.1f, 0.2f}, .anchorMax = {0.9f, 0.7f}, .size = {-30, 12}});
    const Rect inner = RectTransform::RectOf(panel->Owner());
    ExpectNear(inner, panel->GetRect());
    for (const RectCase& c : kRectCases) {
        RectTransform* child = AddRect(c.name, &panel->Owner(), c.placement);
        ExpectNear(child->RectIn(inner), child->GetRect());  // the stretched ones depend on it
    }
    // The canvas root's own rectangle does not come from its parent.
    RectTransform* root = canvas->Owner().GetComponent<RectTransform>();
    ASSERT_NE(root, nullptr);
    ExpectNear(root->RectIn(Rect{0, 0, 3, 4}), root->GetRect());
}

TEST_F(RectTransformTest, MovingTheTransformDirectlyMovesTheAnchoredPosition) {
    RectTransform* panel = AddRect("panel", nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    RectTransform* arrow =
        AddRect("arrow", &panel->Owner(), {.anchorMin = {1, 0.5f}, .anchorMax = {1, 0.5f}, .position = {-50, 10}});
    Transform& t = arrow->GetTransform();
    // Local positions are relative to the parent's pivot (its centre): the right edge is at x 540.
    ExpectNear(Vec2(t.LocalPosition()), {490, 10});

    t.SetLocalPosition({300, 10, 7});
    ExpectNear(arrow->AnchoredPosition(), {-240, 10});
    EXPECT_EQ(t.LocalPosition().z, 7);
    // The move survives a new layout and becomes the base of later changes.
    panel->SetSizeDelta({-100, 0});
    ExpectNear(arrow->AnchoredPosition(), {-240, 10});
    ExpectNear(Vec2(t.LocalPosition()), {250, 10});
    EXPECT_EQ(t.LocalPosition().z, 7);
    arrow->SetAnchoredPositionY(-30);
    ExpectNear(Vec2(t.LocalPosition()), {250, -30});
}

// A canvas on a camera covers the same pixels as an overlay canvas.
TEST_F(RectTransformTest, ACanvasOnACameraCoversTheSamePixels) {
    struct Mode {
        const char* name;
        bool ortho;
        Vec3 position;
    };
    for (const Mode& m : {Mode{"orthographic", true, {0, 0, -50}}, Mode{"perspective", false, {3, 2, -20}}}) {
        SCOPED_TRACE(m.name);
        SceneObject* camObject = world.CreateObject(std::string("UICamera ") + m.name);
        camObject->GetTransform().SetPosition(m.position);
        camObject->GetTransform().SetEulerAngles({0, 15, 0});
        Camera* cam = camObject->AddComponent<Camera>();
        cam->orthographic = m.ortho;
        cam->orthographicSize = 6;
        canvas->renderMode = RenderMode::ScreenSpaceCamera;
        canvas->worldCamera = cam;
        canvas->planeDistance = 10;
        canvas->Layout();
        for (const RectCase& c : kRectCases) {
            SCOPED_TRACE(c.name);
            RectTransform* rt = AddRect(c.name, nullptr, c.placement);
            ExpectNear(rt->ScreenRect(), c.screenAt540x960, 2e-2f);
            world.DestroyNow(&rt->Owner());
        }
        // The canvas faces the camera at the plane distance.
        const Transform& ct = canvasObject->GetTransform();
        ExpectNear(ct.Position(), m.position + camObject->GetTransform().Forward() * 10.0f);
        EXPECT_NEAR(glm::dot(ct.Forward(), camObject->GetTransform().Forward()), 1, 1e-5f);
    }
}

// Screen point -> local point in a rectangle -> back to the screen, for overlay and camera canvases,
// through a turned and scaled rectangle.
TEST_F(RectTransformTest, ScreenToLocalPointsRoundTrip) {
    SceneObject* camObject = world.CreateObject("UICamera");
    camObject->GetTransform().SetPosition({0, 0, -30});
    Camera* cam = camObject->AddComponent<Camera>();
    cam->orthographic = true;
    for (bool onCamera : {false, true}) {
        SCOPED_TRACE(onCamera ? "camera canvas" : "overlay canvas");
        canvas->renderMode = onCamera ? RenderMode::ScreenSpaceCamera : RenderMode::ScreenSpaceOverlay;
        canvas->worldCamera = cam;
        RectTransform* rt = AddRect("turned", nullptr, {.pivot = {0.2f, 0.7f}, .position = {80, -60}, .size = {300, 200}});
        rt->GetTransform().SetLocalEulerAngles({0, 0, 30});
        rt->GetTransform().SetLocalScale({1.5f, 0.5f, 1});
        Camera* eventCamera = canvas->EventCamera();
        EXPECT_EQ(eventCamera, onCamera ? cam : nullptr);
        for (Vec2 screen : {Vec2(270, 480), Vec2(10, 900), Vec2(400, 123)}) {
            Vec2 local;
            ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, screen, eventCamera, local));
            const Vec3 world3 = rt->GetTransform().TransformPoint(Vec3(local, 0));
            ExpectNear(RectTransformUtility::WorldToScreenPoint(eventCamera, world3), screen, 2e-3f);
        }
        // The rectangle's own centre is where its screen centre says.
        Vec2 local;
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rt, rt->ScreenCenter(), eventCamera, local));
        ExpectNear(local, rt->GetRect().Center(), 2e-3f);
        EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*rt, rt->ScreenCenter(), eventCamera));
        EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rt, {530, 10}, eventCamera));
        world.DestroyNow(&rt->Owner());
    }
}

// What the run HUD does each frame: a world point seen by the main camera, placed on the canvas.
TEST_F(RectTransformTest, AWorldPointPlacedOnTheCanvasShowsAtItsScreenPoint) {
    SceneObject* mainObject = world.CreateObject("Main Camera");
    mainObject->SetTag(Camera::kMainCameraTag);
    mainObject->GetTransform().SetPosition({0, 6, -9});
    mainObject->GetTransform().SetEulerAngles({32, -6, 0});
    mainObject->AddComponent<Camera>();
    SceneObject* uiObject = world.CreateObject("UI Camera");
    uiObject->SetTag(Camera::kUiCameraTag);
    uiObject->GetTransform().SetPosition({0, 100, 0});
    Camera* uiCam = uiObject->AddComponent<Camera>();
    uiCam->orthographic = true;
    canvas->renderMode = RenderMode::ScreenSpaceCamera;
    canvas->worldCamera = uiCam;
    RectTransform* foodPanel = AddRect("foodPanel", nullptr, {.size = {168, 17}});
    auto* canvasRect = canvasObject->GetComponent<RectTransform>();

    for (Vec3 head : {Vec3(0, 1.5f, 0), Vec3(1.2f, 1.8f, 6), Vec3(-2, 1, 3)}) {
        const Vec2 screen = RectTransformUtility::WorldToScreenPoint(Camera::Main(), head);
        Vec2 local;
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*canvasRect, screen, Camera::Ui(world), local));
        foodPanel->GetTransform().SetLocalPosition(Vec3(local, 0));
        ExpectNear(foodPanel->ScreenCenter(), screen, 2e-3f);
        ExpectNear(foodPanel->AnchoredPosition(), local, 1e-3f);
    }
}

} // namespace
