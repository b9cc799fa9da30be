// The interface tests' fixture: a headless world with a 540 x 960 screen and an overlay canvas, helpers
// that build rectangles, images and buttons in code, and pointer presses run through whole frames.
#pragma once
#include "TestWorld.h"

#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiEventSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mp::test {

// Where a rectangle sits in its parent.
struct Placement {
    // The defaults make a 100 x 100 box in the middle of the parent. With equal anchors `size` is
    // the real size; with anchors apart it is added to the span between them, so 0..1 and a size
    // of zero fill the parent. Tests name these fields in designated initializers, which must keep
    // the order given here.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
};

// The tolerance absorbs float rounding in the layout sums, which an exact comparison would report
// as failures.
inline void ExpectNear(Vec2 actual, Vec2 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

inline void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void ExpectNear(const Rect& actual, const Rect& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

class UiFixture : public ::testing::Test {
protected:
    UiFixture() {
        // The expected numbers in the tests rest on this size: a canvas unit comes out as half a
        // pixel, and canvas position (0, 0) is (270, 480) on the screen.
        world.SetScreenSize({540, 960});
        canvasObject = world.CreateObject("Canvas");
        canvas = canvasObject->AddComponent<Canvas>();
        canvasObject->AddComponent<RectTransform>();
    }

    RectTransform* AddRect(const std::string& name, SceneObject* parent, const Placement& p = {}) {
        // A null parent means the fixture's canvas, so a widget made here never ends up as a root
        // object.
        SceneObject* o = world.CreateObject(name, parent ? parent : canvasObject);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchorMin(p.anchorMin);
        rt->SetAnchorMax(p.anchorMax);
        rt->SetPivot(p.pivot);
        rt->SetSizeDelta(p.size);
        rt->SetAnchoredPosition(p.position);
        return rt;
    }

    Image* AddImage(const std::string& name, SceneObject* parent, Vec2 position, Vec2 size) {
        return AddRect(name, parent, {.position = position, .size = size})->Owner().AddComponent<Image>();
    }

    // A button whose clicks append its name to `clicks`.
    Button* AddButton(const std::string& name, SceneObject* parent, Vec2 position, Vec2 size) {
        // The image gives the button its area on the screen and the graphic that it tints.
        Image* image = AddImage(name, parent, position, size);
        auto* button = image->Owner().AddComponent<Button>();
        // The name is captured by copy, since the reference may be gone by the time of a click.
        button->onClick.AddListener([this, name] { clicks.push_back(name); });
        return button;
    }

    // One frame; the pointer's went-down and went-up flags last for that frame only.
    void Frame() {
        world.Step(TestWorld::kDt);
        world.EndOfFrame();
        // Both flags are cleared after the step, or the next frame would see the same press again.
        // `held` and the position stay until another helper changes them.
        world.Input().down = world.Input().up = false;
    }
    void Down(Vec2 screen) {
        Pointer& p = world.Input();
        // `held` outlasts this frame, so every MoveTo() before the matching Up() is a drag.
        p.down = p.held = true;
        p.position = screen;
        Frame();
    }
    void MoveTo(Vec2 screen) {
        world.Input().position = screen;
        Frame();
    }
    void Up(Vec2 screen) {
        Pointer& p = world.Input();
        p.up = true;
        p.held = false;
        p.position = screen;
        Frame();
    }
    void Tap(Vec2 screen) {
        // A tap takes two frames, and the click comes in the second. A test that needs both in one
        // frame has to set the pointer itself.
        Down(screen);
        Up(screen);
    }

    UiEventSystem& Events() { return world.System<UiEventSystem>(); }

    // `tw` must stay declared before `world`, which is a reference to its member.
    TestWorld tw;
    World& world = tw.world;
    // The world owns the canvas and all the widgets the helpers return; these are plain pointers,
    // not to be used after DestroyNow.
    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> clicks;
};

} // namespace mp::test
