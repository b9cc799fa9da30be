// Tween lifetime: kill and complete (by tween, by target, by id), destroyed targets, recycling and
// handles, callbacks that make or kill tweens, and safe mode.
#include "TweenFixture.h"

#include <stdexcept>

namespace mp::test {
namespace {

// Ends three identical tweens part-way in three ways, then runs on past their natural end to show
// that nothing fires twice or late.
TEST_F(TweenTest, CompleteRunsOnCompleteAndKillDoesNot) {
    Transform& a = MakeTransform("a");
    Transform& b = MakeTransform("b");
    Transform& c = MakeTransform("c");
    int completeA = 0, completeB = 0, completeC = 0, updates = 0;
    TweenHandle ha = DOLocalMoveX(a, 5, 1).OnComplete([&] { ++completeA; }).OnUpdate([&] { ++updates; });
    TweenHandle hb = DOLocalMoveX(b, 5, 1).OnComplete([&] { ++completeB; });
    TweenHandle hc = DOLocalMoveX(c, 5, 1).OnComplete([&] { ++completeC; });
    Step(10);
    // Taken before the kill, so the check at the end can tell whether the value moved afterwards.
    const float bWhenKilled = b.LocalPosition().x;
    ha.Complete();
    hb.Kill();
    // With the flag set, Kill behaves like Complete: the value jumps to its end and OnComplete
    // runs.
    hc.Kill(/*complete=*/true);
    EXPECT_EQ(a.LocalPosition().x, 5);
    EXPECT_EQ(completeA, 1);
    EXPECT_EQ(updates, 11) << "ten frames and the jump to the end";
    EXPECT_EQ(completeB, 0);
    EXPECT_EQ(c.LocalPosition().x, 5);
    EXPECT_EQ(completeC, 1);
    EXPECT_FALSE(ha.IsActive());
    EXPECT_FALSE(hb.IsActive());
    EXPECT_FALSE(hc.IsActive());
    // Sixty more frames would carry b all the way to 5 if its tween were still running.
    Step(60);
    EXPECT_EQ(b.LocalPosition().x, bWhenKilled) << "a killed tween leaves the value where it was";
    EXPECT_EQ(completeA + completeB + completeC, 2);
}

TEST_F(TweenTest, KillAndCompleteByTargetReachOnlyThatTargetsTweens) {
    Transform& body = MakeTransform("body");
    Transform& other = MakeTransform("other");
    int bodyCompletes = 0, otherCompletes = 0;
    DOLocalRotate(body, {0, 60, 0}, 0.2f).OnComplete([&] { ++bodyCompletes; });
    DOLocalMoveY(body, 3, 0.2f).OnComplete([&] { ++bodyCompletes; });
    DOLocalMoveY(other, 3, 0.2f).OnComplete([&] { ++otherCompletes; });
    Step(2);
    EXPECT_TRUE(DOIsTweening(body));
    // The count is asked of the owning object, while the shortcuts take its transform; both reach
    // the rotation and the move.
    EXPECT_EQ(tweens.TweenCount(body.Owner()), 2);

    // Returns how many tweens it completed. The other object's tween must stay part-way, which the
    // checks below confirm.
    EXPECT_EQ(DOComplete(body), 2);
    EXPECT_EQ(bodyCompletes, 2);
    EXPECT_NEAR(body.LocalEulerAngles().y, 60, 1e-3f);
    EXPECT_EQ(body.LocalPosition().y, 3);
    EXPECT_FALSE(DOIsTweening(body));
    EXPECT_TRUE(DOIsTweening(other));
    EXPECT_LT(other.LocalPosition().y, 3);

    // Kills without completing, so the callback count for this object stays at zero.
    EXPECT_EQ(tweens.KillAll(other.Owner()), 1);
    EXPECT_EQ(otherCompletes, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_EQ(DOKill(other), 0) << "nothing left";
}

TEST_F(TweenTest, PauseAndPlayByTargetAndById) {
    Transform& a = MakeTransform("a");
    Transform& b = MakeTransform("b");
    DOLocalMoveX(a, 1, 1).SetId("hint");
    DOLocalMoveX(b, 1, 1).SetId("hint");
    DOLocalMoveY(b, 1, 1);
    // Pauses both of b's tweens before their first frame, so b has to stay exactly at the origin
    // while a moves.
    EXPECT_EQ(DOPause(b), 2);
    Step(10);
    EXPECT_EQ(b.LocalPosition(), Vec3(0));
    EXPECT_GT(a.LocalPosition().x, 0);
    EXPECT_TRUE(tweens.IsTweening(b.Owner()));
    // A paused tween still exists and counts as tweening unless the caller asks for playing ones.
    EXPECT_FALSE(tweens.IsTweening(b.Owner(), /*alsoPlaying=*/true));
    EXPECT_EQ(DOPlay(b), 2);
    // The id now stops the two X tweens, one on each object, and leaves b's unnamed Y tween as the
    // one still running.
    EXPECT_EQ(tweens.PauseById("hint"), 2);
    Step(10);
    EXPECT_EQ(b.LocalPosition().x, 0);
    EXPECT_GT(b.LocalPosition().y, 0);
    // Completing works on paused tweens too, and takes them out of the list, so the later kill by
    // id finds nothing.
    EXPECT_EQ(tweens.CompleteById("hint"), 2);
    EXPECT_EQ(a.LocalPosition().x, 1);
    EXPECT_EQ(b.LocalPosition().x, 1);
    EXPECT_EQ(tweens.KillById("hint"), 0);
}

TEST_F(TweenTest, ATweenOnADestroyedObjectEndsSilently) {
    LogCapture log;
    SceneObject& coin = Make("coin");
    int updates = 0, completes = 0;
    TweenHandle h = DOLocalMoveY(coin.GetTransform(), 3.5f, 0.5f)
                        .SetEase(Ease::OutCubic)
                        .OnUpdate([&] { ++updates; })
                        .OnComplete([&] { ++completes; });
    Step(5);
    EXPECT_EQ(updates, 5);
    world.Destroy(&coin);  // deferred to the end of the frame, as game code does
    // The tween lasts 30 frames, so 60 would be ample for OnComplete to run if the tween had
    // outlived its target.
    Step(60);
    EXPECT_EQ(updates, 6) << "the frame of the destroy still runs";
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    // Holds with safe mode on, as the fixture sets it; with safe mode off a destroyed target is
    // expected to log a warning.
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
}

TEST_F(TweenTest, ATweenWhoseCallbackDestroysItsTargetAtOnceStopsTouchingIt) {
    LogCapture log;
    SceneObject& box = Make("box");
    SceneObject* raw = &box;
    int updates = 0;
    // The pointer is captured by value, as it is used to destroy the object from inside the update
    // of that object's own tween.
    DOLocalMoveX(box.GetTransform(), 1, 1).OnUpdate([&, raw] {
        if (++updates == 3) world.DestroyNow(raw);  // the object's memory goes now
    });
    DOScale(box.GetTransform(), 2.0f, 1);  // a second tween of the same, later in the list
    Step(30);
    // The third update is the last. The scale tween must also end without reading the freed
    // transform, though it comes later in the same frame.
    EXPECT_EQ(updates, 3);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
}

TEST_F(TweenTest, AWidgetTweenEndsWithItsComponent) {
    SceneObject& panel = Make("panel");
    FakeWidget* image = panel.AddComponent<FakeWidget>();
    int completes = 0;
    DOFade(*image, 0.1f, 1).OnComplete([&] { ++completes; });
    DOColor(*image, Color(1, 0, 0, 1), 1);
    Step(10);
    EXPECT_LT(image->color.a, 1);
    // Destroys the component and leaves the panel alive. The tweens' getters and setters hold a
    // reference to the widget, so running them after this would touch freed memory.
    world.DestroyNow(image);
    Step(60);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, DestroyedTargetWithSafeModeOffStillEndsButWarns) {
    // Replaces the fixture's settings: recycling stays on, safe mode goes off.
    tweens.Init(true, false);
    LogCapture log;
    SceneObject& box = Make("box");
    int completes = 0;
    DOLocalMoveX(box.GetTransform(), 1, 1).OnComplete([&] { ++completes; });
    world.DestroyNow(&box);
    Step(70);
    EXPECT_EQ(completes, 0);
    // One warning in 70 frames: the tween is dropped when the missing target is found, not
    // reported again each frame.
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}

TEST_F(TweenTest, HandleToARecycledTweenReadsInactiveAfterItsSlotIsReused) {
    // The rest of the test depends on the pool, so it stops here if recycling is off.
    ASSERT_TRUE(tweens.Recycling());
    Transform& t = MakeTransform();
    Tween& first = DOLocalMoveX(t, 1, 0.1f);
    // Kept for comparing addresses later, never dereferenced. The handle is what may be used after
    // the tween has ended.
    const Tween* firstAddress = &first;
    TweenHandle old = first;
    // A 0.1 s tween needs six frames, so ten are enough to finish it and return it to the pool.
    Step(10);
    EXPECT_FALSE(old.IsActive());
    EXPECT_EQ(tweens.PooledCount(), 1u);
    const size_t allocated = tweens.AllocatedCount();

    Tween& second = DOLocalMoveY(t, 1, 1);
    EXPECT_EQ(&second, firstAddress) << "the pooled tween was reused";
    EXPECT_EQ(tweens.AllocatedCount(), allocated);
    EXPECT_EQ(tweens.PooledCount(), 0u);
    TweenHandle fresh = second;
    EXPECT_FALSE(old.IsActive()) << "the old handle names the old tween, not the new one in its memory";
    EXPECT_EQ(old.Get(), nullptr);
    old.Kill();
    old.Pause();
    EXPECT_TRUE(fresh.IsPlaying()) << "control calls through the stale handle reach nothing";
    Step(30);
    EXPECT_GT(t.LocalPosition().y, 0);
}

TEST_F(TweenTest, WithoutRecyclingFinishedTweensAreFreedAndHandlesStillReadInactive) {
    tweens.Init(false, true);
    Transform& t = MakeTransform();
    TweenHandle old = DOLocalMoveX(t, 1, 0.1f);
    Step(10);
    EXPECT_EQ(tweens.PooledCount(), 0u);
    const size_t allocated = tweens.AllocatedCount();
    TweenHandle fresh = DOLocalMoveY(t, 1, 1);
    // With no pool to draw from, the second tween has to be a new allocation.
    EXPECT_EQ(tweens.AllocatedCount(), allocated + 1);
    EXPECT_FALSE(old.IsActive());
    EXPECT_TRUE(fresh.IsActive());
}

// Uses a plain test and its own world, because the fixture's world lives until the test body is
// over and the handle has to outlast the world.
TEST(TweenHandleLifetime, AHandleOutlivingItsWorldReadsInactive) {
    TweenHandle h;
    {
        World world;
        Tweens(world).Init(true, true);
        Transform& t = world.CreateObject("box")->GetTransform();
        // Loops without end, so the tween cannot finish by itself and the world's destruction is
        // what makes the handle inactive.
        h = DOLocalMoveX(t, 1, 1).SetLoops(-1);
        EXPECT_TRUE(h.IsActive());
    }
    EXPECT_FALSE(h.IsActive());
    h.Kill();  // harmless
}

TEST_F(TweenTest, CompletionCallbacksChainSteps) {
    // As the countdown: each fade's completion starts the next one.
    SceneObject& ui = Make("ui");
    FakeWidget* n3 = ui.AddComponent<FakeWidget>();
    FakeWidget* n2 = ui.AddComponent<FakeWidget>();
    std::vector<int> order;
    DOFade(*n3, 0.1f, 1).SetEase(Ease::InBack).OnComplete([&] {
        order.push_back(3);
        DOFade(*n2, 0.1f, 1).OnComplete([&] { order.push_back(2); });
    });
    // Exactly the length of the first fade, so its completion callback runs in the last of these
    // frames.
    Step(60);
    ASSERT_EQ(order, std::vector<int>{3});
    // InBack first swings the wrong way, to about 1.08 at the halfway point, yet the finished fade
    // must land on its target.
    EXPECT_FLOAT_EQ(n3->color.a, 0.1f);
    EXPECT_EQ(n2->color.a, 1.0f) << "a tween made in a callback first moves in the next frame";
    Step(60);
    EXPECT_EQ((order), (std::vector<int>{3, 2}));
    EXPECT_FLOAT_EQ(n2->color.a, 0.1f);
}

TEST_F(TweenTest, ACallbackMayKillItsOwnTween) {
    Transform& t = MakeTransform();
    int updates = 0, completes = 0;
    // Filled in after the tween is made, since the callback needs an address that does not exist
    // yet. Callbacks first run inside Step, by which time it is set.
    Tween* self = nullptr;
    Tween& tween = DOLocalMoveX(t, 1, 1).OnUpdate([&] {
        if (++updates == 10) self->Kill();
    });
    self = &tween;
    tween.OnComplete([&] { ++completes; });
    TweenHandle h = tween;
    Step(30);
    // Twenty more frames run after the kill in the tenth, and none of them may call the callback
    // again.
    EXPECT_EQ(updates, 10);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(h.IsActive());
    EXPECT_LT(t.LocalPosition().x, 1);
}

TEST_F(TweenTest, AForeverLoopMayKillItselfFromItsStepCallback) {
    Transform& t = MakeTransform();
    int steps = 0;
    TweenHandle h;
    // The callback captures the handle by reference, so it sees the value assigned once this whole
    // chain has returned.
    h = DOLocalMoveX(t, 1, 0.25f).SetLoops(-1, LoopType::Restart).OnStepComplete([&] {
        if (++steps == 3) h.Kill();
    });
    // Two seconds leave room for eight loops of 0.25 s, so a count of three shows that the kill
    // took effect.
    Step(120);
    EXPECT_EQ(steps, 3);
    EXPECT_FALSE(h.IsActive());
}

TEST_F(TweenTest, ACompletionCallbackMayRestartItsOwnTween) {
    Transform& t = MakeTransform();
    int completes = 0;
    TweenHandle h;
    h = DOLocalMoveX(t, 1, 0.1f).SetEase(Ease::Linear).OnComplete([&] {
        // Restarts after the first and second completion but not the third, so the tween plays
        // three times and then ends normally.
        if (++completes < 3) h.Restart();  // the restarted tween is not auto-killed under it
    });
    // Six frames are exactly one run of 0.1 s, so the first completion and the restart both happen
    // in the last of them.
    Step(6);
    EXPECT_EQ(completes, 1);
    EXPECT_TRUE(h.IsPlaying());
    EXPECT_EQ(t.LocalPosition().x, 0) << "back at the start";
    Step(3);
    // Three of six frames with linear easing put the value halfway, which shows the second run
    // plays at normal speed from the start.
    EXPECT_NEAR(t.LocalPosition().x, 0.5f, 1e-4f);
    Step(30);
    EXPECT_EQ(completes, 3);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(t.LocalPosition().x, 1);
}

TEST_F(TweenTest, ACallbackMayKillAnotherTweenOrCompleteAllOfATarget) {
    Transform& a = MakeTransform("a");
    Transform& b = MakeTransform("b");
    int bUpdates = 0, bCompletes = 0;
    // Fires in the sixth frame, while the manager is updating, and completes b's tween from inside
    // another tween's callback.
    DOLocalMoveX(a, 1, 0.1f).OnComplete([&] { DOComplete(b); });
    DOLocalMoveX(b, 1, 1).OnUpdate([&] { ++bUpdates; }).OnComplete([&] {
        ++bCompletes;
        DOLocalMoveX(b, 0, 1);  // the chain goes on; CompleteAll does not reach this new one
    });
    Step(6);
    EXPECT_EQ(bCompletes, 1);
    // If completing also reached the tween made in b's callback, the value would already be back
    // at 0.
    EXPECT_EQ(b.LocalPosition().x, 1);
    // The old tween is gone, so the one counted is the move back, which the next 60 frames finish.
    EXPECT_EQ(tweens.TweenCount(b.Owner()), 1);
    Step(60);
    EXPECT_EQ(b.LocalPosition().x, 0);
}

TEST_F(TweenTest, SafeModeCatchesAThrowingCallbackLogsOnceAndKillsOnlyThatTween) {
    LogCapture log;
    Transform& bad = MakeTransform("bad");
    Transform& good = MakeTransform("good");
    int calls = 0;
    TweenHandle h = DOLocalMoveX(bad, 1, 1).SetId("broken").OnUpdate([&] {
        ++calls;
        throw std::runtime_error("boom");
    });
    DOLocalMoveX(good, 1, 1).SetEase(Ease::Linear);
    Step(30);
    // Thirty frames pass but the callback runs once, because the first throw ends its tween.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(h.IsActive());
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains("boom", LogLevel::Error));
    // The message has to name the tween's id and the path of its target as well as the exception
    // text, so the faulty callback can be found.
    EXPECT_TRUE(log.Contains("'broken'", LogLevel::Error));
    EXPECT_TRUE(log.Contains("/bad", LogLevel::Error));
    EXPECT_NEAR(good.LocalPosition().x, 0.5f, 1e-4f) << "the other tween goes on";
}

TEST_F(TweenTest, WithSafeModeOffACallbackExceptionPropagates) {
    tweens.Init(true, false);
    Transform& t = MakeTransform();
    DOLocalMoveX(t, 1, 1).OnUpdate([] { throw std::runtime_error("boom"); });
    // The exception leaves the manager and passes through World::Step to the caller in the first
    // frame.
    EXPECT_THROW(Step(), std::runtime_error);
}

TEST_F(TweenTest, FinishedTweensAreRecycledInSteadyUse) {
    // The runner starts two 0.2 s rotation tweens each frame; the pool keeps allocations bounded.
    Transform& body = MakeTransform("body");
    Transform& root = MakeTransform("root");
    // Ten seconds of frames start 1200 tweens, far more than the limits below would allow without
    // reuse.
    for (int i = 0; i < 600; ++i) {
        DOLocalRotate(body, {0, i % 2 ? 60.0f : -60.0f, 0}, 0.2f);
        DOLocalRotate(root, {0, static_cast<float>(i % 90), 0}, 0.2f);
        Step();
    }
    EXPECT_LE(tweens.AllocatedCount(), 40u);
    // Each tween lives 12 frames and two start per frame, so about 24 are active at once; the
    // limit leaves a margin of one frame's worth.
    EXPECT_LE(tweens.ActiveCount(), 26u);
}

} // namespace
} // namespace mp::test
