// Widgets on their own: toggles and their events, toggle groups, slider clamping and fill, image fill.
#include "UiFixture.h"

#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

#include <gmock/gmock.h>

using namespace mp;
using mp::test::ExpectNear;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

class WidgetTest : public test::UiFixture {
protected:
    // A toggle with a check mark child; its changes are logged as "name:on" / "name:off".
    Toggle* AddToggle(const std::string& name, Vec2 position, ToggleGroup* group = nullptr, bool on = false) {
        Image* background = AddImage(name, nullptr, position, {80, 80});
        Image* check = AddImage(name + "Check", &background->Owner(), {0, 0}, {60, 60});
        auto* toggle = background->Owner().AddComponent<Toggle>();
        // The graphic is set before the state, so that the check mark is shown or hidden from the
        // start.
        toggle->graphic = check;
        toggle->SetIsOnWithoutNotify(on);
        toggle->SetGroup(group);
        // The listener is added last, so the toggle's own initial state and its joining the group
        // are not logged.
        toggle->onValueChanged.AddListener([this, name](bool v) { changes.push_back(name + (v ? ":on" : ":off")); });
        return toggle;
    }
    ToggleGroup* AddGroup(bool allowSwitchOff = false) {
        // The group sits on an object of its own; toggles belong to it through SetGroup, not by
        // being its children.
        auto* group = world.CreateObject("Tabs", canvasObject)->AddComponent<ToggleGroup>();
        group->allowSwitchOff = allowSwitchOff;
        return group;
    }
    // The cast relies on AddToggle, which always sets an Image as the graphic.
    Image* CheckOf(const Toggle* t) { return t->graphic.Get() ? static_cast<Image*>(t->graphic.Get()) : nullptr; }

    std::vector<std::string> changes;
};

TEST_F(WidgetTest, AToggleTellsItsListenersOnlyWhenItsStateChanges) {
    Toggle* music = AddToggle("music", {0, 0});
    ASSERT_FALSE(music->IsOn());
    EXPECT_FALSE(CheckOf(music)->Enabled());

    music->SetIsOn(true);
    // The second call changes nothing and so must add no entry to the log.
    music->SetIsOn(true);
    EXPECT_THAT(changes, ElementsAre("music:on"));
    EXPECT_TRUE(CheckOf(music)->Enabled());

    music->SetIsOn(false);
    EXPECT_THAT(changes, ElementsAre("music:on", "music:off"));
    EXPECT_FALSE(CheckOf(music)->Enabled());

    changes.clear();
    // Only the event is left out; the state and the check mark still follow.
    music->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(music->IsOn());
    EXPECT_TRUE(CheckOf(music)->Enabled());
    EXPECT_THAT(changes, IsEmpty());
}

TEST_F(WidgetTest, AClickFlipsAToggle) {
    Toggle* sound = AddToggle("sound", {0, 0});
    // (270, 480) is the middle of the screen, where a toggle at canvas position (0, 0) is centred.
    Tap({270, 480});
    EXPECT_TRUE(sound->IsOn());
    Tap({270, 480});
    EXPECT_FALSE(sound->IsOn());
    EXPECT_THAT(changes, ElementsAre("sound:on", "sound:off"));
    sound->SetInteractable(false);
    Tap({270, 480});
    EXPECT_FALSE(sound->IsOn());
    EXPECT_EQ(changes.size(), 2u);
}

TEST_F(WidgetTest, TurningOneToggleOfAGroupOnTurnsTheOthersOffFirst) {
    ToggleGroup* group = AddGroup();
    Toggle* hair = AddToggle("hair", {-300, 0}, group, true);
    Toggle* clothes = AddToggle("clothes", {-100, 0}, group);
    Toggle* shoes = AddToggle("shoes", {100, 0}, group);
    // Members are found whether active or not.
    shoes->Owner().SetActive(false);
    EXPECT_THAT(group->Toggles(), ElementsAre(hair, clothes, shoes));
    shoes->Owner().SetActive(true);

    clothes->SetIsOn(true);
    // The old toggle reports "off" before the new one reports "on", so listeners that show and
    // hide pages see the old page close first.
    EXPECT_THAT(changes, ElementsAre("hair:off", "clothes:on"));
    EXPECT_THAT(group->ActiveToggles(), ElementsAre(clothes));
    EXPECT_FALSE(CheckOf(hair)->Enabled());
    EXPECT_TRUE(CheckOf(clothes)->Enabled());

    changes.clear();
    shoes->Owner().SetActive(false);
    // The toggle's object is inactive, yet turning it on from code still switches off the other
    // one. ActiveToggles then lists it, because that means toggles that are on, not objects that
    // are active.
    shoes->SetIsOn(true);
    EXPECT_THAT(changes, ElementsAre("clothes:off", "shoes:on"));
    EXPECT_THAT(group->ActiveToggles(), ElementsAre(shoes));

    // Joining a group while on turns the group's other toggles off.
    changes.clear();
    Toggle* extra = AddToggle("extra", {300, 0}, nullptr, true);
    // The toggle was already on when it came in, so it sends no event of its own and "shoes:off"
    // is the only entry.
    extra->SetGroup(group);
    EXPECT_THAT(changes, ElementsAre("shoes:off"));
    EXPECT_THAT(group->ActiveToggles(), ElementsAre(extra));
}

TEST_F(WidgetTest, ClicksInAGroupSwitchAndKeepOneOnUnlessSwitchingOffIsAllowed) {
    for (bool allowSwitchOff : {false, true}) {
        SCOPED_TRACE(allowSwitchOff ? "switch off allowed" : "one must stay on");
        changes.clear();
        ToggleGroup* group = AddGroup(allowSwitchOff);
        Toggle* left = AddToggle("left", {-200, 0}, group, true);
        Toggle* right = AddToggle("right", {200, 0}, group);
        // The points are taken from the layout: canvas x of -200 and 200 give screen x of 170 and
        // 370.
        const Vec2 leftAt = left->GetComponent<RectTransform>()->ScreenCenter();
        const Vec2 rightAt = right->GetComponent<RectTransform>()->ScreenCenter();

        Tap(rightAt);
        EXPECT_THAT(changes, ElementsAre("left:off", "right:on"));
        Tap(rightAt);
        // The second tap is on the toggle that is already on. It stays on when one has to, and
        // goes off when switching off is allowed.
        EXPECT_EQ(right->IsOn(), !allowSwitchOff);
        EXPECT_FALSE(left->IsOn());
        // When switching off is allowed no toggle is on at this point, so this also covers turning
        // one on in a group where all are off.
        Tap(leftAt);
        EXPECT_TRUE(left->IsOn());
        EXPECT_FALSE(right->IsOn());
        // The next pass builds toggles at the same places, and old ones left there would still be
        // in the scene with them.
        world.DestroyNow(&left->Owner());
        world.DestroyNow(&right->Owner());
        world.DestroyNow(&group->Owner());
    }
}

TEST_F(WidgetTest, ASliderClampsItsValueToItsRange) {
    struct Case {
        float min, max;
        bool whole;
        float set, expected;
    };
    // Whole numbers go to the nearest, so 3.4 gives 3 and 3.6 gives 4, and still stay in range, so
    // 12.2 gives 10. A range of 2..2 leaves 2 as the only value.
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, -3, 0},     {0, 1, false, 7, 1},
        {0, 2, false, 4, 2},         {-5, 5, false, -6, -5},   {0, 10, true, 3.4f, 3},
        {0, 10, true, 3.6f, 4},      {0, 10, true, 12.2f, 10}, {2, 2, false, 9, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << (c.whole ? " whole" : "") << " set " << c.set);
        auto* slider = AddRect("slider", nullptr)->Owner().AddComponent<Slider>();
        slider->wholeNumbers = c.whole;
        // In the 2..2 case the minimum is for a moment above the default maximum of 1, so the
        // value is set only when both ends are in place.
        slider->SetMinValue(c.min);
        slider->SetMaxValue(c.max);
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->Value(), c.expected);
        world.DestroyNow(&slider->Owner());
    }
}

TEST_F(WidgetTest, ASliderTellsItsChangesAndShowsItsFill) {
    // 400 x 40 canvas units are 200 x 20 pixels around (270, 480), so the bar's screen rectangle
    // starts at (170, 470).
    RectTransform* bar = AddRect("crazySlider", nullptr, {.size = {400, 40}});
    RectTransform* fill = AddRect("Fill", &bar->Owner(), {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}});
    auto* slider = bar->Owner().AddComponent<Slider>();
    slider->fillRect = fill;
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });

    slider->SetMaxValue(5);
    slider->SetValue(4);
    slider->SetValue(4);
    // One entry after three calls: the new maximum leaves the value at 0, and setting 4 again
    // changes nothing.
    EXPECT_THAT(heard, ElementsAre(4.0f));
    EXPECT_FLOAT_EQ(slider->NormalizedValue(), 0.8f);
    // The fill takes the value's share of the bar's 200 pixels: 4 of 5 gives 160. Below, 2 of 2
    // gives the full 200 and 1 of 2 gives 100.
    ExpectNear(fill->ScreenRect(), {170, 470, 160, 20});

    // A smaller range pulls the value in and says so.
    slider->SetMaxValue(2);
    EXPECT_THAT(heard, ElementsAre(4.0f, 2.0f));
    ExpectNear(fill->ScreenRect(), {170, 470, 200, 20});
    slider->SetValueWithoutNotify(1);
    // The silent change still moves the fill but adds nothing to what was heard.
    EXPECT_EQ(heard.size(), 2u);
    ExpectNear(fill->ScreenRect(), {170, 470, 100, 20});

    // A filled image as the fill shows the fraction through its fill amount.
    auto* image = fill->Owner().AddComponent<Image>();
    image->imageType = ImageType::Filled;
    slider->SetValue(1.5f);
    // The maximum is still 2, so a value of 1.5 is a fraction of 0.75.
    EXPECT_FLOAT_EQ(image->FillAmount(), 0.75f);
}

TEST_F(WidgetTest, PressingAndDraggingAnInteractableSliderSetsItsValue) {
    RectTransform* bar = AddRect("slider", nullptr, {.size = {400, 40}});  // screen x 170..370
    // The image gives the pointer something to hit on the bar.
    bar->Owner().AddComponent<Image>();
    auto* slider = bar->Owner().AddComponent<Slider>();
    slider->SetMaxValue(10);
    // The press itself sets the value, before any movement: (220 - 170) / 200 is a quarter of the
    // bar, and so 2.5 of 10.
    Down({220, 480});
    EXPECT_NEAR(slider->Value(), 2.5f, 1e-4f);
    // Only x counts for the value: 150 of the 200 pixels give 7.5, whatever the change in y.
    MoveTo({320, 490});
    EXPECT_NEAR(slider->Value(), 7.5f, 1e-4f);
    // The drag goes on although the pointer has left the bar at x = 370, and the value stops at
    // the end of the range.
    MoveTo({500, 480});  // past the end: the maximum
    EXPECT_NEAR(slider->Value(), 10, 1e-4f);
    Up({500, 480});
    slider->SetInteractable(false);
    // A press at the left end would set 0 on a slider in use, so a value still at 10 shows that
    // the press was ignored.
    Tap({170, 480});
    EXPECT_NEAR(slider->Value(), 10, 1e-4f);
}

TEST_F(WidgetTest, AFilledImageDrawsTheFractionFromItsOrigin) {
    Image* image = AddImage("foodPrgImage", nullptr, {0, 0}, {168, 17});
    Rect local, uv;
    // `local` is the drawn rectangle measured from the widget's centre, and `uv` the part of the
    // sprite shown in it. A plain image draws all of both.
    image->DrawnPart(local, uv);
    EXPECT_EQ(local, (Rect{-84, -8.5f, 168, 17}));
    EXPECT_EQ(uv, (Rect{0, 0, 1, 1}));

    image->imageType = ImageType::Filled;
    image->SetFillAmount(0.25f);
    image->DrawnPart(local, uv);
    // A quarter of 168 is 42. The texture is cut by the same share, so the picture is cropped and
    // not squeezed.
    ExpectNear(local, {-84, -8.5f, 42, 17});
    ExpectNear(uv, {0, 0, 0.25f, 1});

    image->fillOrigin = FillOrigin::End;
    image->DrawnPart(local, uv);
    // From the other end the same 42 units start at 84 - 42 = 42, and the texture part starts at
    // 0.75.
    ExpectNear(local, {42, -8.5f, 42, 17});
    ExpectNear(uv, {0.75f, 0, 0.25f, 1});

    image->fillMethod = FillMethod::Vertical;
    image->fillOrigin = FillOrigin::Start;
    image->SetFillAmount(3);  // clamped
    image->DrawnPart(local, uv);
    // A fill amount of 3 counts as 1, so the whole image is drawn.
    ExpectNear(local, {-84, -8.5f, 168, 17});
    image->SetFillAmount(0.5f);
    image->DrawnPart(local, uv);
    // Vertical filling cuts the height instead: half of 17 is 8.5, kept at the edge with the lower
    // y, while the width stays whole.
    ExpectNear(local, {-84, -8.5f, 168, 8.5f});
    ExpectNear(uv, {0, 0, 1, 0.5f});
}

TEST_F(WidgetTest, AnImageDrawsItsOverrideSpriteWhileSet) {
    Image* image = AddImage("baseImage", nullptr, {0, 0}, {10, 10});
    // Both sprites are blank, so the comparisons below tell them apart by pointer and not by
    // content.
    auto normal = std::make_shared<Sprite>();
    auto used = std::make_shared<Sprite>();
    image->sprite = normal;
    EXPECT_EQ(image->ActiveSprite(), normal);
    image->overrideSprite = used;
    EXPECT_EQ(image->ActiveSprite(), used);
    // Clearing the override brings back the normal sprite, which was kept all along and needn't be
    // set again.
    image->overrideSprite.reset();
    EXPECT_EQ(image->ActiveSprite(), normal);
}

} // namespace
