// Pointer dispatch: a press goes to the topmost widget only, a click needs the release over the same
// widget, covered and hidden widgets get nothing, and the queries the game and the script runner use.
#include "UiFixture.h"

#include "engine/assets/Fields.h"
#include "engine/runner/Script.h"
#include "engine/ui/Text.h"

#include <gmock/gmock.h>

#include <sstream>

using namespace mp;
using mp::test::ExpectNear;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Records, in its own Update, whether a button's click had already happened in the same frame.
class ClickWatcher : public Component {
    MP_COMPONENT(ClickWatcher)
public:
    // Both start at -1, which is no frame number, so a click that never came can't pass for one.
    long clickedFrame = -1;
    long seenInFrame = -1;
    void Update() override {
        // The two numbers match only if the listener ran earlier in this frame. Were clicks
        // dispatched after Update, the comparison would come too soon and seenInFrame would stay
        // at -1.
        if (clickedFrame == GetWorld().Time().frameCount) seenInFrame = clickedFrame;
    }
};

} // namespace
MP_REGISTER_COMPONENT(ClickWatcher);

namespace {

class UiEventSystemTest : public test::UiFixture {};

// Screen centre of a widget at canvas position `p` on the 540 x 960 screen.
Vec2 At(Vec2 p) { return Vec2(270, 480) + p * 0.5f; }

TEST_F(UiEventSystemTest, AClickGoesToTheTopmostButtonOnly) {
    AddButton("back", nullptr, {0, 0}, {400, 200});
    AddButton("front", nullptr, {100, 0}, {400, 200});  // a later sibling: drawn over "back"
    // "back" covers canvas x from -200 to 200 and "front" from -100 to 300, so x = 100 lies in
    // both and x = -180 in "back" alone.
    Tap(At({100, 0}));
    EXPECT_THAT(clicks, ElementsAre("front"));
    Tap(At({-180, 0}));  // only "back" is there
    EXPECT_THAT(clicks, ElementsAre("front", "back"));
}

TEST_F(UiEventSystemTest, AnOverlayCoversTheButtonUntilItStopsTakingPresses) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since none of the lambdas below captures anything.
        void (*change)(Image& overlay);
        bool buttonGetsTheClick;
    };
    // The second case is the subtle one: a disabled button on the overlay still takes the press
    // and does not let it through to the button below. In the last case the overlay's own active
    // flag stays on, and only its new parent is inactive.
    const Case cases[] = {
        {"overlay shown", [](Image&) {}, false},
        {"overlay not interactable as a button", [](Image& o) { o.Owner().AddComponent<Button>()->SetInteractable(false); }, false},
        {"overlay's object inactive", [](Image& o) { o.Owner().SetActive(false); }, true},
        {"overlay's image disabled", [](Image& o) { o.SetEnabled(false); }, true},
        {"overlay not a raycast target", [](Image& o) { o.raycastTarget = false; }, true},
        {"overlay's parent inactive",
         [](Image& o) {
             o.Owner().SetParent(o.GetWorld().CreateObject("hiddenPanel", o.Owner().Parent()), false);
             o.Owner().Parent()->SetActive(false);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks.clear();
        // The button is made first, so the overlay is the later sibling and lies on top. At half a
        // pixel to a canvas unit, its 1080 x 1920 fill the whole screen.
        Button* button = AddButton("startBtn", nullptr, {0, 0}, {300, 120});
        Image* overlay = AddImage("waitAdPanel", nullptr, {0, 0}, {1080, 1920});
        c.change(*overlay);
        Tap(At({0, 0}));
        if (c.buttonGetsTheClick)
            EXPECT_THAT(clicks, ElementsAre("startBtn"));
        else
            EXPECT_THAT(clicks, IsEmpty());
        // Either way the press landed on the interface.
        EXPECT_TRUE(Events().LastDownOnWidget());
        world.DestroyNow(&button->Owner());
        // In the case that moved the overlay under a new panel, the panel is what gets destroyed,
        // so that it doesn't stay behind on the canvas.
        world.DestroyNow(overlay->Owner().Parent() == canvasObject ? &overlay->Owner() : overlay->Owner().Parent());
    }
}

TEST_F(UiEventSystemTest, APressReleasedOffTheButtonIsNoClick) {
    AddButton("restartBtn", nullptr, {-200, 0}, {300, 120});
    AddButton("rebornBtn", nullptr, {200, 0}, {300, 120});
    // `empty` is (270, 780) on the screen: still inside it, but on neither button.
    const Vec2 restart = At({-200, 0}), reborn = At({200, 0}), empty = At({0, 600});

    Down(restart);
    // Three pairs that must not click: pressed on a button and released on nothing, pressed on
    // nothing and released on a button, and pressed on one button and released on another.
    Up(empty);
    Down(empty);
    Up(restart);
    Down(restart);
    Up(reborn);
    EXPECT_THAT(clicks, IsEmpty());
    // A press may wander and come back before it is released.
    Down(restart);
    // The pointer is still held here, so this frame is part of the same press; only the widget
    // under the release counts, not the way there.
    MoveTo(empty);
    Up(restart);
    EXPECT_THAT(clicks, ElementsAre("restartBtn"));
}

TEST_F(UiEventSystemTest, AButtonHiddenOrCoveredBeforeTheReleaseGetsNoClick) {
    Button* button = AddButton("nextBtn", nullptr, {0, 0}, {300, 120});
    Down(At({0, 0}));
    // Hiding the button between the two frames of the press must cancel the click, although the
    // release comes at the same point.
    button->Owner().SetActive(false);
    Up(At({0, 0}));
    button->Owner().SetActive(true);
    Down(At({0, 0}));
    // The cover is created while the button is held. As the later sibling it is now the topmost
    // widget there, so the release falls on it.
    Image* cover = AddImage("cover", nullptr, {0, 0}, {400, 400});
    Up(At({0, 0}));
    EXPECT_THAT(clicks, IsEmpty());
    world.DestroyNow(&cover->Owner());
    // The button clicks again once nothing is over it, so neither of the broken-off presses leaves
    // it stuck.
    Tap(At({0, 0}));
    EXPECT_THAT(clicks, ElementsAre("nextBtn"));
}

TEST_F(UiEventSystemTest, ATapThatGoesDownAndUpInOneFrameClicks) {
    AddButton("awardBtn", nullptr, {0, 0}, {300, 120});
    Pointer& p = world.Input();
    // The flags are set by hand because Down() and Up() each run a frame of their own. `held` is
    // false, as the pointer is already up again when the frame is handled.
    p.down = p.up = true;
    p.held = false;
    p.position = At({0, 0});
    Frame();
    EXPECT_THAT(clicks, ElementsAre("awardBtn"));
}

TEST_F(UiEventSystemTest, APressOnAChildReachesTheButtonAbove) {
    Button* button = AddButton("shopBtn", nullptr, {0, 0}, {300, 120});
    auto* label = AddRect("label", &button->Owner(), {.size = {200, 60}})->Owner().AddComponent<Text>();
    label->text = "Shop";
    // Raycast gives the widget that was hit, here the text drawn over the button. SelectableAt
    // goes on from there up the parents to the button, and it is the button that gets the click.
    EXPECT_EQ(Events().Raycast(At({0, 0})), label);
    EXPECT_EQ(Events().SelectableAt(At({0, 0})), button);
    Tap(At({0, 0}));
    EXPECT_THAT(clicks, ElementsAre("shopBtn"));
}

TEST_F(UiEventSystemTest, CanvasesWithAHigherSortingOrderAreOnTop) {
    AddButton("low", nullptr, {0, 0}, {300, 300});
    // With no parent this canvas is a root object of its own, created after the fixture's canvas
    // and so later in the hierarchy.
    SceneObject* otherObject = world.CreateObject("Popup");
    auto* other = otherObject->AddComponent<Canvas>();
    AddButton("high", otherObject, {0, 0}, {300, 300});
    // The list runs from the bottom to the top, so the last canvas gets the press: "high" first,
    // then "low" once the fixture's canvas has the larger order.
    EXPECT_THAT(Events().SortedCanvases(), ElementsAre(canvas, other));  // equal order: hierarchy
    Tap(At({0, 0}));
    canvas->sortingOrder = 1;
    EXPECT_THAT(Events().SortedCanvases(), ElementsAre(other, canvas));
    Tap(At({0, 0}));
    other->SetEnabled(false);
    // With both orders at 0 again "high" would be on top, so the third click reaching "low" shows
    // that a disabled canvas is passed over.
    canvas->sortingOrder = 0;
    Tap(At({0, 0}));
    EXPECT_THAT(clicks, ElementsAre("high", "low", "low"));
}

TEST_F(UiEventSystemTest, ThePressedButtonTintsItsGraphic) {
    Button* button = AddButton("setBtn", nullptr, {0, 0}, {300, 120});
    Image* image = button->GetComponent<Image>();
    // The half green shows that the tint is multiplied in and doesn't replace the colour: 0.5 *
    // 0.78 = 0.39, while red and blue go from 1 to 0.78.
    image->color = {1, 0.5f, 1, 1};
    Down(At({0, 0}));
    EXPECT_TRUE(button->IsPressed());
    EXPECT_EQ(Events().Pressed(), button);
    EXPECT_EQ(image->DrawColor(), (Color{0.78f, 0.39f, 0.78f, 1}));
    Up(At({0, 0}));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_EQ(image->DrawColor(), image->color);
    button->SetInteractable(false);
    // A button that can't be used has the same darkening as a pressed one, and half the alpha as
    // well.
    EXPECT_EQ(image->DrawColor(), (Color{0.78f, 0.39f, 0.78f, 0.5f}));
    // The tint is the button's; the image keeps its own colour for the game and its tweens.
    EXPECT_EQ(image->color, (Color{1, 0.5f, 1, 1}));
}

TEST_F(UiEventSystemTest, ClicksAreDispatchedBeforeUpdateInTheSameFrame) {
    Button* button = AddButton("startBtn", nullptr, {0, 0}, {300, 120});
    auto* watcher = world.CreateObject("Watcher")->AddComponent<ClickWatcher>();
    // This listener is added to the one from AddButton. It notes the frame of the release, the
    // second of the two that Tap() runs.
    button->onClick.AddListener([&] { watcher->clickedFrame = world.Time().frameCount; });
    Tap(At({0, 0}));
    // Without this check a click that never happened would leave both fields at -1, and the
    // comparison below would pass.
    ASSERT_GE(watcher->clickedFrame, 0);
    EXPECT_EQ(watcher->seenInFrame, watcher->clickedFrame);
}

TEST_F(UiEventSystemTest, PressPointIsTheWidgetCentreEvenWhenHiddenOrCovered) {
    // Anchors from 0 to 1 with a size of zero stretch the panel over the whole canvas, so
    // positions inside it count from the same centre and At() holds for its children too.
    SceneObject* fail = &AddRect("failPanel", nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}})->Owner();
    AddButton("restartBtn", fail, {0, -400}, {300, 120});
    fail->SetActive(false);

    // The point is found while the panel is hidden: (0, -400) on the canvas is (270, 280) on the
    // screen. An unknown name gives an empty optional.
    const std::optional<Vec2> at = Events().PressPoint("restartBtn");
    ASSERT_TRUE(at.has_value());
    ExpectNear(*at, At({0, -400}));
    EXPECT_FALSE(Events().PressPoint("noSuchBtn").has_value());
    // A tap there does what a real tap does: nothing while hidden.
    Tap(*at);
    EXPECT_THAT(clicks, IsEmpty());
    // With the panel hidden nothing lies under the pointer, so the press doesn't count as one on
    // the interface either.
    EXPECT_FALSE(Events().LastDownOnWidget());
    fail->SetActive(true);
    Tap(*Events().PressPoint("restartBtn"));
    EXPECT_THAT(clicks, ElementsAre("restartBtn"));

    // With two objects of the name, the one shown wins.
    AddButton("twin", fail, {300, 300}, {100, 100})->Owner().SetActive(false);
    AddButton("twin", fail, {-300, 300}, {100, 100});
    // The hidden twin comes first in the hierarchy and would give (420, 630); the expected point
    // is (120, 630), that of the second one.
    ExpectNear(*Events().PressPoint("twin"), At({-300, 300}));
}

TEST_F(UiEventSystemTest, AScriptedPressOnAMissingNameNamesEveryControl) {
    SceneObject* fail = &AddRect("failPanel", nullptr, {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}})->Owner();
    AddButton("restartBtn", fail, {0, -400}, {300, 120});
    AddButton("rebornBtn", fail, {0, -200}, {300, 120});
    // A second object of the same name, this one outside the hidden panel. It makes the name list
    // drop a duplicate and gives the good script below a visible target.
    AddButton("rebornBtn", nullptr, {0, 200}, {300, 120});
    AddImage("Title", fail, {0, 300}, {300, 120});
    fail->SetActive(false);
    // "restartBtn" was created first but is expected second, so the list doesn't follow the order
    // of creation.
    EXPECT_THAT(Events().ControlNames(), ElementsAre("rebornBtn", "restartBtn")) << "hidden ones too, each once, no plain images";

    std::ostringstream out;
    // The lower-case "b" is the whole difference from a real name, so names have to match in case
    // as well.
    ScriptPlayer script({{.t = 0, .kind = ScriptEvent::Kind::Press, .target = "restartbtn"}});
    try {
        script.BeforeFrame(world, out);
        // FAIL() leaves the test at once, so the second script doesn't run if the first one fails
        // to throw.
        FAIL() << "a press on a missing name goes on";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "press: no widget on an object named \"restartbtn\"; the controls are: rebornBtn, restartBtn");
    }
    ScriptPlayer good({{.t = 0, .kind = ScriptEvent::Kind::Press, .target = "rebornBtn"}});
    // BeforeFrame only sets up the pointer, and no frame is run here, so the flag and the position
    // can be read straight from the input. Of the two objects named "rebornBtn" the visible one is
    // pressed, at (270, 580).
    good.BeforeFrame(world, out);
    EXPECT_TRUE(world.Input().down);
    ExpectNear(world.Input().position, At({0, 200}));
}

TEST_F(UiEventSystemTest, ThePointerIsOverTheInterfaceOnlyOverARaycastTarget) {
    AddButton("setBtn", nullptr, {0, 0}, {300, 120});
    // No frame is run after the position is set, so PointerOverWidget has to work from the pointer
    // as it is now. LastDownOnWidget, by contrast, tells of the last press and changes only with
    // the next one.
    world.Input().position = At({0, 0});
    EXPECT_TRUE(Events().PointerOverWidget());
    world.Input().position = At({0, 500});
    EXPECT_FALSE(Events().PointerOverWidget());
    Tap(At({0, 500}));
    EXPECT_FALSE(Events().LastDownOnWidget());
    Tap(At({0, 0}));
    EXPECT_TRUE(Events().LastDownOnWidget());
}

TEST_F(UiEventSystemTest, AScaledToNothingButtonTakesNoPress) {
    Button* next = AddButton("nextBtn", nullptr, {0, 0}, {300, 120});
    // The button stays active and interactable but has no area left, so even a tap on its exact
    // centre must miss it.
    next->GetTransform().SetLocalScale({0, 0, 0});
    Tap(At({0, 0}));
    EXPECT_THAT(clicks, IsEmpty());
    next->GetTransform().SetLocalScale({1, 1, 1});
    Tap(At({0, 0}));
    EXPECT_THAT(clicks, ElementsAre("nextBtn"));
}

TEST_F(UiEventSystemTest, AButtonDestroyedByItsOwnClickIsSafe) {
    Button* button = AddButton("once", nullptr, {0, 0}, {300, 120});
    // The object is destroyed while its own onClick is still being invoked, so nothing in the
    // dispatch may go back to the button after the listeners have run. The fixture's logging
    // listener was added first and has noted the click by then.
    button->onClick.AddListener([this, button] { world.DestroyNow(&button->Owner()); });
    Tap(At({0, 0}));
    EXPECT_THAT(clicks, ElementsAre("once"));
    EXPECT_EQ(world.Find("once"), nullptr);
    // The second tap finds an empty screen: no pointer to the old button may be left in the event
    // system.
    Tap(At({0, 0}));
    EXPECT_THAT(clicks, ElementsAre("once"));
}

} // namespace
