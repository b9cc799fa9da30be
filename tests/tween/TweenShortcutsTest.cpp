// Shortcuts and settings: rotation the shortest way, look-at about the vertical, world and local moves,
// axes, relative and From tweens, widget-style generic tweens, the float value tween and delayed calls.
#include "TweenFixture.h"

namespace mp::test {
namespace {

// The tests create a shortcut tween, step a chosen number of frames and compare the property with
// a value worked out by hand. At 60 frames a second, Step(30) is the middle of a one-second tween,
// and linear easing keeps such midpoints simple. Yaw angles are compared through DeltaAngle, so
// 350 and -10 count as equal. Widgets have no shortcuts of their own on the Transform and go
// through tweens that read and write their fields.
TEST_F(TweenTest, LocalRotateTakesTheShortestWay) {
    Transform& body = MakeTransform("body");
    body.SetLocalEulerAngles({0, 350, 0});
    DOLocalRotate(body, {0, 10, 0}, 1).SetEase(Ease::Linear);
    Step(30);
    EXPECT_NEAR(DeltaAngle(0, body.LocalEulerAngles().y), 0, 1e-2f) << "through 0, not through 180";
    Step(30);
    EXPECT_NEAR(DeltaAngle(10, body.LocalEulerAngles().y), 0, 1e-3f);
}

TEST_F(TweenTest, LocalRotateToMinusSixtyLeansTheBody) {
    Transform& body = MakeTransform("body");
    DOLocalRotate(body, {0, -60, 0}, 0.2f);
    Step(12);
    EXPECT_NEAR(DeltaAngle(-60, body.LocalEulerAngles().y), 0, 1e-3f);
    EXPECT_NEAR(body.LocalEulerAngles().x, 0, 1e-3f);
}

TEST_F(TweenTest, FastBeyond360SpinsThroughEveryAngle) {
    Transform& t = MakeTransform();
    // 720 degrees is the same orientation as 0, so the shortest way would not move at all; this
    // mode keeps both turns. A quarter of the time gives 180.
    DOLocalRotate(t, {0, 720, 0}, 1, RotateMode::FastBeyond360).SetEase(Ease::Linear);
    Step(15);
    EXPECT_NEAR(DeltaAngle(180, t.LocalEulerAngles().y), 0, 1e-2f);
    Step(45);
    EXPECT_NEAR(DeltaAngle(0, t.LocalEulerAngles().y), 0, 1e-2f);
}

TEST_F(TweenTest, WorldRotationAndQuaternionEnds) {
    SceneObject& parent = Make("parent");
    parent.GetTransform().SetLocalEulerAngles({0, 90, 0});
    SceneObject* child = world.CreateObject("child", &parent);
    DORotate(child->GetTransform(), {0, 45, 0}, 0.5f);
    Step(30);
    EXPECT_NEAR(DeltaAngle(45, child->GetTransform().EulerAngles().y), 0, 1e-3f);
    // The parent is already turned by 90, so a world yaw of 45 needs a local yaw of 45 - 90 = -45.
    EXPECT_NEAR(DeltaAngle(-45, child->GetTransform().LocalEulerAngles().y), 0, 1e-3f);
    DOLocalRotateQuaternion(child->GetTransform(), EulerToQuat({30, 0, 0}), 0.5f);
    Step(30);
    EXPECT_NEAR(child->GetTransform().LocalEulerAngles().x, 30, 1e-3f);
}

TEST_F(TweenTest, LookAtTurnsAboutTheVerticalOnly) {
    Transform& character = MakeTransform("character");
    // The target is higher than the character, but only (10, 0, 10) counts, which gives x = z =
    // sqrt(0.5). Without the constraint, forward would tilt up to y = 5 / 15.
    DOLookAt(character, Vec3(10, 5, 10), 0.2f, AxisConstraint::Y);
    Step(12);
    const Vec3 f = character.Forward();
    EXPECT_NEAR(f.y, 0, 1e-5f);
    EXPECT_NEAR(f.x, std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-4f);
}

TEST_F(TweenTest, WorldMoveUnderAMovedParent) {
    SceneObject& parent = Make("parent", Vec3(100, 0, 0));
    SceneObject* coin = world.CreateObject("coin", &parent);
    DOMove(coin->GetTransform(), Vec3(0, 0, 5), 0.5f);
    Step(30);
    EXPECT_NEAR(glm::length(coin->GetTransform().Position() - Vec3(0, 0, 5)), 0, 1e-4f);
    // World x 0 under a parent at x 100 is local x -100.
    EXPECT_NEAR(coin->GetTransform().LocalPosition().x, -100, 1e-4f);
}

TEST_F(TweenTest, AxisTweensLeaveTheOtherAxesToOthers) {
    Transform& t = MakeTransform("hand", Vec3(1, 2, 3));
    DOLocalMoveY(t, 2 - 15, 0.1f).SetEase(Ease::Linear);
    DOScaleX(t, 3, 0.1f);
    Step(3);
    // Halfway through the 6 frames; y is written back unchanged so that only x and z are
    // disturbed. A tween that wrote the whole vector would put 1 and 3 back.
    t.SetLocalPosition({7, t.LocalPosition().y, 9});  // someone else moves x and z meanwhile
    Step(3);
    EXPECT_EQ(t.LocalPosition().x, 7);
    EXPECT_EQ(t.LocalPosition().z, 9);
    EXPECT_EQ(t.LocalPosition().y, -13);
    EXPECT_EQ(t.LocalScale(), Vec3(3, 1, 1));
    DOMoveZ(t, -1, 0.1f);
    Step(6);
    EXPECT_EQ(t.Position().z, -1);
}

TEST_F(TweenTest, RelativeMoveRisesFromWhereTheCoinIs) {
    Transform& coin = MakeTransform("coin", Vec3(0, 1, 0));
    bool destroyed = false;
    SceneObject* raw = &coin.Owner();
    // Relative adds 3.5 to the starting height of 1, so the coin ends at 4.5. The end value is
    // already in place when the callback runs, and the callback may destroy the tween's own
    // target.
    DOLocalMoveY(coin, 3.5f, 0.5f).SetRelative().SetEase(Ease::OutCubic).OnComplete([&, raw] {
        EXPECT_EQ(raw->GetTransform().LocalPosition().y, 4.5f);
        world.Destroy(raw);
        destroyed = true;
    });
    Step(30);
    EXPECT_TRUE(destroyed);
    // Looked up by name, because the coin reference must not be used once its object is destroyed.
    EXPECT_EQ(world.Find("coin"), nullptr);
}

TEST_F(TweenTest, FromJumpsToTheGivenValueAndRunsBackToTheCurrentOne) {
    Transform& t = MakeTransform("panel", Vec3(1, 0, 0));
    // Without an argument, From swaps the ends: 5 becomes the start and the current 1 the goal, so
    // halfway is 3.
    DOLocalMoveX(t, 5, 1).SetEase(Ease::Linear).From();
    EXPECT_EQ(t.LocalPosition().x, 5) << "at once";
    Step(30);
    EXPECT_NEAR(t.LocalPosition().x, 3, 1e-4f);
    Step(30);
    EXPECT_EQ(t.LocalPosition().x, 1);

    // With an argument, the goal stays 2 and only the start is replaced, so halfway is 1.
    DOScale(t, Vec3(2), 1).SetEase(Ease::Linear).From(Vec3(0));
    EXPECT_EQ(t.LocalScale(), Vec3(0));
    Step(30);
    EXPECT_NEAR(t.LocalScale().x, 1, 1e-4f);
}

TEST_F(TweenTest, FromWithAValueOfTheWrongTypeIsIgnoredWithAWarning) {
    LogCapture log;
    Transform& t = MakeTransform();
    DOLocalMoveX(t, 5, 1).From(Vec3(1));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
    // No frame has run, but an accepted From would have moved x at once, so 0 shows it was
    // ignored.
    EXPECT_EQ(t.LocalPosition().x, 0);
}

TEST_F(TweenTest, WidgetTweensWrittenOnTheGenericApi) {
    SceneObject& canvas = Make("canvas");
    FakeWidget* circle = canvas.AddComponent<FakeWidget>();
    FakeWidget* tint = canvas.AddComponent<FakeWidget>();
    FakeWidget* arrow = canvas.AddComponent<FakeWidget>();
    FakeWidget* slider = canvas.AddComponent<FakeWidget>();
    DOFade(*circle, 0.1f, 0.1f).SetLoops(-1, LoopType::Yoyo);
    DOColor(*tint, Color(1, 0, 0, 1), 0.5f).SetEase(Ease::Linear);
    DOAnchorPosX(*arrow, -180, 1).SetEase(Ease::InOutCubic).SetLoops(-1, LoopType::Yoyo);
    // The generic form needs a target, a getter, a setter, the end value and the duration.
    tweens.To<float>(*slider, [slider] { return slider->value; }, [slider](float v) { slider->value = v; }, 0.25f, 0.2f);
    Step(6);
    EXPECT_NEAR(circle->color.a, 0.1f, 1e-3f);
    Step(6);
    EXPECT_NEAR(circle->color.a, 1.0f, 1e-3f) << "and back";
    EXPECT_EQ(slider->value, 0.25f);
    // 12 of 30 frames take green from 1 to 0.6, while red is 1 at both ends.
    EXPECT_NEAR(tint->color.g, 1 - 12.0f / 30, 1e-4f);
    EXPECT_EQ(tint->color.r, 1.0f);
    EXPECT_NEAR(arrow->anchoredPosition.x, -180 * EaseValue(Ease::InOutCubic, 0.2f), 1e-2f);
    // Killing goes by component: the other widgets sit on the same object and the circle keeps its
    // tween.
    EXPECT_EQ(DOKill(*arrow), 1);
    EXPECT_EQ(tweens.TweenCount(*circle), 1);
    EXPECT_EQ(tweens.TweenCount(*arrow), 0);
}

TEST_F(TweenTest, VirtualFloatAndDelayedCall) {
    std::vector<float> values;
    DOVirtual::Float(2, 4, 0.1f, [&](float v) { values.push_back(v); }).SetEase(Ease::Linear);
    int calls = 0;
    DOVirtual::DelayedCall(0.5f, [&] { ++calls; });
    Step(6);
    // One value arrives per frame. The assert stops the test before values[2] could be read out of
    // range; that third of six values is halfway between 2 and 4.
    ASSERT_EQ(values.size(), 6u);
    EXPECT_NEAR(values[2], 3, 1e-4f);
    EXPECT_EQ(values.back(), 4);
    // 29 frames in total, one short of the 0.5 s delay.
    Step(23);
    EXPECT_EQ(calls, 0);
    Step(1);
    EXPECT_EQ(calls, 1);
    Step(60);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, ADelayedCallOnATargetDiesWithIt) {
    SceneObject& o = Make("o");
    int calls = 0;
    DOVirtual::DelayedCall(o, 0.2f, [&] { ++calls; });
    // The object goes before the 12 frames of delay are over, and the pending call goes with it.
    world.DestroyNow(&o);
    Step(30);
    EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, SnappingRoundsAndTimeScaleSpeedsUp) {
    Transform& t = MakeTransform();
    DOLocalMove(t, Vec3(10, 0, 0), 1).SetEase(Ease::Linear).SetSnapping().SetTimeScale(2);
    Step(13);  // 13/30 of the way at double speed: 4.33 -> 4
    EXPECT_EQ(t.LocalPosition().x, 4);
    Step(17);
    EXPECT_EQ(t.LocalPosition().x, 10);
}

TEST_F(TweenTest, CustomEaseCurve) {
    Transform& t = MakeTransform();
    DOLocalMoveX(t, 1, 1).SetEase([](float x) { return x < 0.5f ? 0.0f : 1.0f; });
    // 29 / 60 is below the jump at 0.5 and 31 / 60 is above it. Frame 30 itself is skipped, since
    // rounding could put it on either side.
    Step(29);
    EXPECT_EQ(t.LocalPosition().x, 0);
    Step(2);
    EXPECT_EQ(t.LocalPosition().x, 1);
}

} // namespace
} // namespace mp::test
