// Tween timing: values at known frames, delay, loops (restart, yoyo, incremental, forever), scaled and
// unscaled time, pause and play, creation order.
#include "TweenFixture.h"

#include <cmath>
#include <limits>

namespace mp::test {
namespace {

// Tweens are created, stepped by exact frame counts at 60 frames a second and compared with
// computed values, partly from tables of cases such as this one. A TweenHandle is kept wherever
// the test must ask about a tween that may have ended, and Get() is used only while the handle is
// active. Callbacks count starts, loop ends and completions, which shows not only that they fire
// but how often.
struct FrameCase {
    Ease ease;
    int frames;
    float expectedX;
};

TEST_F(TweenTest, OneSecondMoveHasKnownValuesAtKnownFrames) {
    // The expected x is 10 times the eased time. Out-quad at 15 frames is 1 - 0.75 * 0.75 =
    // 0.4375, so 4.375; in-cubic at 30 frames is 0.5 cubed = 0.125, so 1.25.
    const FrameCase cases[] = {
        {Ease::Linear, 15, 2.5f},  {Ease::Linear, 30, 5.0f},    {Ease::Linear, 45, 7.5f},
        {Ease::OutQuad, 30, 7.5f}, {Ease::OutQuad, 15, 4.375f}, {Ease::InQuad, 30, 2.5f},
        {Ease::InCubic, 30, 1.25f},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)) + " after " + std::to_string(c.frames) + " frames");
        Transform& t = MakeTransform();
        TweenHandle h = DOMove(t, Vec3(10, 0, 0), 1.0f).SetEase(c.ease);
        Step(c.frames);
        EXPECT_NEAR(t.Position().x, c.expectedX, 1e-4f);
        EXPECT_TRUE(h.IsPlaying());
        Step(60 - c.frames);
        EXPECT_EQ(t.Position(), Vec3(10, 0, 0)) << "lands on the end value exactly on frame 60";
        EXPECT_FALSE(h.IsActive());
    }
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    Transform& t = MakeTransform();
    Tween& tween = DOLocalMoveX(t, 10, 1);
    EXPECT_EQ(tweens.DefaultEase(), Ease::OutQuad);
    TweenHandle h = tween;
    Step(30);
    EXPECT_NEAR(t.LocalPosition().x, 7.5f, 1e-4f);
    // Get() is dereferenced next, so the test must stop here if the tween has already gone.
    ASSERT_TRUE(h.IsActive());
    EXPECT_NEAR(h.Get()->Elapsed(), 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(h.Get()->Duration(), 1.0f);
}

TEST_F(TweenTest, DelayWaitsAndReadsTheStartWhenItEnds) {
    Transform& t = MakeTransform();
    int starts = 0;
    TweenHandle h = DOLocalMoveX(t, 1, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnStart([&] { ++starts; });
    Step(10);
    EXPECT_EQ(t.LocalPosition().x, 0) << "nothing moves during the delay";
    t.SetLocalPosition({2, 0, 0});  // moved by someone else while the tween waits
    // Frame 30 ends the delay: the tween has started, but no time has gone into the move yet, so x
    // still reads 2.
    Step(20);
    EXPECT_EQ(starts, 1);
    EXPECT_NEAR(t.LocalPosition().x, 2.0f, 1e-4f);
    Step(30);
    EXPECT_NEAR(t.LocalPosition().x, 1.5f, 1e-4f) << "from 2 (the value when the delay ended) toward 1";
    Step(30);
    EXPECT_EQ(t.LocalPosition().x, 1.0f);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(starts, 1);
}

// Both samples fall in the second loop. At 1.5 s yoyo and restart both read 0.5, so the sample at
// 1.75 s is needed to tell them apart: 0.25 on the way back against 0.75 on the way out.
struct LoopCase {
    LoopType type;
    int loops;
    float at90;   // value 1.5 s in
    float at105;  // value 1.75 s in
    float final;  // value at the end
};

TEST_F(TweenTest, LoopsGoThereAndBackAndEndWhereTheyShould) {
    // An even number of yoyo loops ends back at 0 and an odd number at 1. Incremental starts each
    // loop where the last one ended, so three loops reach 3.
    const LoopCase cases[] = {
        {LoopType::Yoyo, 2, 0.5f, 0.25f, 0.0f},    {LoopType::Yoyo, 3, 0.5f, 0.25f, 1.0f},
        {LoopType::Yoyo, 4, 0.5f, 0.25f, 0.0f},    {LoopType::Restart, 3, 0.5f, 0.75f, 1.0f},
        {LoopType::Incremental, 3, 1.5f, 1.75f, 3.0f},
    };
    for (const LoopCase& c : cases) {
        SCOPED_TRACE("loops " + std::to_string(c.loops) + " type " + std::to_string(static_cast<int>(c.type)));
        Transform& t = MakeTransform();
        int steps = 0, completes = 0;
        TweenHandle h = DOLocalMoveX(t, 1, 1)
                            .SetEase(Ease::Linear)
                            .SetLoops(c.loops, c.type)
                            .OnStepComplete([&] { ++steps; })
                            .OnComplete([&] { ++completes; });
        Step(30);
        EXPECT_NEAR(t.LocalPosition().x, 0.5f, 1e-4f);
        Step(30);
        EXPECT_EQ(steps, 1);
        Step(30);
        EXPECT_NEAR(t.LocalPosition().x, c.at90, 1e-4f);
        Step(15);
        EXPECT_NEAR(t.LocalPosition().x, c.at105, 1e-4f);
        Step(60 * c.loops);  // well past the end
        EXPECT_EQ(t.LocalPosition().x, c.final);
        // The last loop reports its step too, besides the single completion.
        EXPECT_EQ(steps, c.loops);
        EXPECT_EQ(completes, 1);
        EXPECT_FALSE(h.IsActive());
    }
}

// Mirrored, the value is out-quad of 0.75 = 0.9375. Easing the way back afresh would give 1 -
// 0.4375 = 0.5625 instead.
TEST_F(TweenTest, YoyoEaseIsMirroredOnTheWayBack) {
    Transform& t = MakeTransform();
    DOLocalMoveX(t, 1, 1).SetEase(Ease::OutQuad).SetLoops(2, LoopType::Yoyo);
    Step(60 + 15);
    // Backward at 0.25 s into the second loop: out-quad of 0.75.
    EXPECT_NEAR(t.LocalPosition().x, EaseValue(Ease::OutQuad, 0.75f), 1e-4f);
}

TEST_F(TweenTest, ForeverLoopsNeverEndAndCannotBeCompleted) {
    Transform& t = MakeTransform();
    int steps = 0;
    bool completed = false;
    TweenHandle h = DOLocalMoveX(t, -200, 1.2f)
                        .SetEase(Ease::InOutCubic)
                        .SetLoops(-1, LoopType::Yoyo)
                        .OnStepComplete([&] { ++steps; })
                        .OnComplete([&] { completed = true; });
    // Each extreme starts at the opposite end of the range, so only values really reached can
    // satisfy the checks below.
    float lowest = 0, highest = -200;
    // 12 s at 1.2 s a loop makes the 10 steps expected below.
    for (int i = 0; i < 60 * 12; ++i) {
        Step();
        lowest = std::min(lowest, t.LocalPosition().x);
        highest = std::max(highest, t.LocalPosition().x);
    }
    EXPECT_TRUE(h.IsPlaying());
    EXPECT_EQ(steps, 10);
    EXPECT_NEAR(lowest, -200, 0.5f);
    EXPECT_NEAR(highest, 0, 0.5f);
    EXPECT_EQ(h.Get()->Duration(), std::numeric_limits<float>::infinity());
    h.Complete();
    EXPECT_TRUE(h.IsPlaying()) << "a tween that loops forever has no end to jump to";
    EXPECT_FALSE(completed);
    // Killing is the way to end such a tween, and it does not call OnComplete.
    h.Kill();
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(completed);
}

TEST_F(TweenTest, PauseAndPlayContinueWhereTheTweenStopped) {
    Transform& t = MakeTransform();
    TweenHandle arrow = DOLocalMoveX(t, -180, 1).SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    Step(30);
    arrow.Pause();
    const float stopped = t.LocalPosition().x;
    EXPECT_NEAR(stopped, -90, 1e-2f);
    EXPECT_FALSE(arrow.IsPlaying());
    EXPECT_TRUE(arrow.IsActive());
    Step(100);
    EXPECT_EQ(t.LocalPosition().x, stopped);
    arrow.Play();
    // 30 frames before the pause and 15 after make 45, so x is three quarters of the way to -180.
    // The 100 paused frames do not count.
    Step(15);
    EXPECT_NEAR(t.LocalPosition().x, -135, 1e-2f);
}

TEST_F(TweenTest, ScaledTweensStandStillAtTimeScaleZeroAndUnscaledOnesRun) {
    Transform& scaled = MakeTransform("scaled");
    Transform& unscaled = MakeTransform("unscaled");
    DOLocalMoveX(scaled, 1, 1).SetEase(Ease::Linear);
    DOLocalMoveX(unscaled, 1, 1).SetEase(Ease::Linear).SetUpdate(true);
    bool scaledCall = false, realCall = false;
    DOVirtual::DelayedCall(0.25f, [&] { scaledCall = true; });
    DOVirtual::DelayedCall(0.25f, [&] { realCall = true; }, /*ignoreTimeScale=*/true);
    // Set after the tweens were created: the time scale acts on running tweens, not just on new
    // ones.
    world.Time().timeScale = 0;
    Step(30);
    EXPECT_EQ(scaled.LocalPosition().x, 0);
    EXPECT_NEAR(unscaled.LocalPosition().x, 0.5f, 1e-4f);
    EXPECT_FALSE(scaledCall);
    EXPECT_TRUE(realCall);
    world.Time().timeScale = 0.5f;
    Step(30);
    // 30 frames at half speed are 0.25 s of scaled time, which is also just enough for the scaled
    // call.
    EXPECT_NEAR(scaled.LocalPosition().x, 0.25f, 1e-4f) << "half speed";
    EXPECT_TRUE(scaledCall);
}

TEST_F(TweenTest, TheLaterTweenOfTheSameValueWinsEachFrame) {
    // As the runner's body lean: a new 0.2 s tween each frame toward the same property.
    Transform& t = MakeTransform();
    DOLocalMoveX(t, 10, 1).SetEase(Ease::Linear);
    DOLocalMoveX(t, -10, 1).SetEase(Ease::Linear);
    Step(1);
    // In creation order: the first moved x to 10/60, then the second started from there.
    const float secondStart = 10.0f / 60.0f;
    // The second tween reads its start on its first update, after the first tween has written x.
    // That gives 0.1667 - 10.1667 / 60, about -0.003.
    EXPECT_NEAR(t.LocalPosition().x, secondStart + (-10 - secondStart) / 60, 1e-4f);
    Step(29);
    EXPECT_NEAR(t.LocalPosition().x, secondStart + (-10 - secondStart) * 0.5f, 1e-4f) << "the newest is applied last";
}

TEST_F(TweenTest, ZeroDurationCompletesOnTheFirstUpdate) {
    Transform& t = MakeTransform();
    int completes = 0;
    // A single number scales all three axes.
    DOScale(t, 2.0f, 0).OnComplete([&] { ++completes; });
    Step();
    EXPECT_EQ(t.LocalScale(), Vec3(2));
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, DelayedScaleToOneAsTheNextButtonDoes) {
    Transform& t = MakeTransform();
    t.SetLocalScale(Vec3(0));
    DOScale(t, 1.0f, 0.01f).SetDelay(3);
    // The delay is 180 frames, so this stops one frame short. The scaling itself takes less than a
    // frame, and two more frames cover both.
    Step(179);
    EXPECT_EQ(t.LocalScale(), Vec3(0));
    Step(2);
    EXPECT_EQ(t.LocalScale(), Vec3(1));
}

TEST_F(TweenTest, RestartReplaysFromTheStart) {
    Transform& t = MakeTransform();
    // With auto-kill off, the finished tween stays alive, so the handle can still restart it.
    TweenHandle h = DOLocalMoveX(t, 4, 1).SetEase(Ease::Linear).SetAutoKill(false);
    Step(70);
    EXPECT_EQ(t.LocalPosition().x, 4);
    ASSERT_TRUE(h.IsActive()) << "kept: auto-kill off";
    EXPECT_TRUE(h.Get()->IsComplete());
    h.Restart();
    // Restart puts the start value back at once, before the next frame.
    EXPECT_EQ(t.LocalPosition().x, 0);
    Step(30);
    EXPECT_NEAR(t.LocalPosition().x, 2, 1e-3f);
    // Nothing else would remove this tween, as completing does not.
    h.Kill();
}

} // namespace
} // namespace mp::test
