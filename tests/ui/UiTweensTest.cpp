// Widget tweens: colour and alpha, anchored position (also alongside a transform tween of the other
// axis), slider value, and stopping them by widget.
#include "UiFixture.h"

#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTweens.h"

#include <gmock/gmock.h>

using namespace mp;
using mp::test::ExpectNear;

namespace {

class UiTweensTest : public test::UiFixture {
protected:
    // The base constructor has already built the world here, so its tweens can be set up before
    // any test starts one.
    UiTweensTest() { Tweens(world).Init(/*recycle=*/true, /*safeMode=*/true); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
};

TEST_F(UiTweensTest, FadeChangesAlphaOnlyAndColorChangesAll) {
    Image* circle = AddImage("circleImage", nullptr, {0, 0}, {100, 100});
    circle->color = {0.2f, 0.4f, 0.6f, 1};
    // Linear easing makes the halfway value easy to work out: 15 frames are half of the 0.5 s, and
    // from 1 to 0.1 that gives 0.55.
    DOFade(*circle, 0.1f, 0.5f).SetEase(Ease::Linear);
    Frames(15);
    EXPECT_NEAR(circle->color.a, 0.55f, 1e-3f);
    Frames(15);
    EXPECT_FLOAT_EQ(circle->color.a, 0.1f);
    EXPECT_EQ(circle->color.r, 0.2f);

    auto* text = AddRect("successStageText", nullptr)->Owner().AddComponent<Text>();
    text->color = {1, 1, 1, 0};
    // Only the end value is checked, so the easing doesn't matter. Green, blue and alpha all have
    // to change to reach it.
    DOColor(*text, {1, 0, 0, 1}, 0.5f);
    Frames(30);
    EXPECT_EQ(text->color, (Color{1, 0, 0, 1}));
}

TEST_F(UiTweensTest, AnchoredXTweenAndALocalYTweenShareOneWidget) {
    RectTransform* arrow = AddRect("rateArrow", nullptr, {.position = {120, 40}, .size = {50, 50}});
    // Both tweens move the same widget, so each may write its own axis only; one that wrote back
    // the whole position would undo the other. After 30 frames x is halfway from 120 to -180, at
    // -30, and y has arrived at 25.
    DOAnchorPosX(*arrow, -180, 1).SetEase(Ease::Linear);
    DOLocalMoveY(arrow->GetTransform(), 40 - 15, 0.5f);
    Frames(30);
    EXPECT_NEAR(arrow->AnchoredPosition().x, -30, 1e-3f);
    EXPECT_FLOAT_EQ(arrow->AnchoredPosition().y, 25);
    Frames(30);
    ExpectNear(arrow->AnchoredPosition(), {-180, 25});
    // Anchors and pivots are all centred, so the anchored and the local position are the same
    // here. On the screen both are halved: -180 becomes -90 and 25 becomes 12.5.
    ExpectNear(Vec2(arrow->GetTransform().LocalPosition()), {-180, 25});
    ExpectNear(arrow->ScreenCenter(), {270 - 90, 480 + 12.5f});
}

TEST_F(UiTweensTest, SliderValueTweensStayClampedAndAreHeard) {
    auto* slider = AddRect("distanceSlider", nullptr)->Owner().AddComponent<Slider>();
    std::vector<float> heard;
    slider->onValueChanged.AddListener([&](float v) { heard.push_back(v); });
    DOValue(*slider, 0.5f, 0.2f);
    Frames(12);
    EXPECT_FLOAT_EQ(slider->Value(), 0.5f);
    // This has to stop the test when nothing was heard, as back() on an empty vector is undefined.
    ASSERT_FALSE(heard.empty());
    EXPECT_FLOAT_EQ(heard.back(), 0.5f);
    // The target lies beyond the default maximum of 1, so the tween runs to its end while the
    // value stops at 1.
    DOValue(*slider, 3, 0.2f);
    Frames(12);
    EXPECT_FLOAT_EQ(slider->Value(), 1);
}

TEST_F(UiTweensTest, KillingAWidgetsTweensStopsThem) {
    Image* hand = AddImage("handImg", nullptr, {0, 0}, {100, 100});
    RectTransform* rt = hand->GetRectTransform();
    DOFade(*hand, 0, 1).SetLoops(-1, LoopType::Yoyo);
    DOAnchorPosX(*rt, -200, 1.2f).SetLoops(-1, LoopType::Yoyo);
    // Ten frames are about 0.17 s, inside the first pass of both tweens, so a tween that was still
    // alive would go on changing its value.
    Frames(10);
    // The fade belongs to the image and the move to its rectangle, so each call finds just one
    // tween although both are on the same object.
    EXPECT_EQ(DOKill(*hand), 1);
    EXPECT_EQ(DOKill(*rt), 1);
    const float alpha = hand->color.a;
    const Vec2 at = rt->AnchoredPosition();
    Frames(10);
    EXPECT_EQ(hand->color.a, alpha);
    EXPECT_EQ(rt->AnchoredPosition(), at);
    // A destroyed widget's tween ends quietly.
    DOFade(*hand, 1, 1);
    world.DestroyNow(&hand->Owner());
    Frames(2);
    // The fade had a whole second to run, so the zero after two frames comes from its lost target,
    // not from reaching its end.
    EXPECT_EQ(Tweens(world).ActiveCount(), 0u);
}

} // namespace
