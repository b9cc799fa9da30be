// Callbacks never reach a dead object: timers, tweens, sequences and listeners of a destroyed owner are
// skipped and dropped. Run under the sanitizers, a callback into freed memory is a reported error.
#include "TestWorld.h"

#include "engine/coro/Sequence.h"
#include "engine/scene/Event.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/TweenShortcuts.h"
#include "game/TimerManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace mp;

namespace {
// Writes into its own heap memory on every call, so a call after its death touches freed memory.
class Holder : public Component {
    MP_COMPONENT(Holder)
public:
    std::vector<int> calls;
    int* seen = nullptr;  // the test's count, outside the owner
    void Hit() {
        calls.push_back(1);
        ++*seen;
    }
    Sequence WaitThenHit(float seconds) {
        co_await Seconds(seconds);
        Hit();
    }
};

struct Fixture {
    test::TestWorld tw;
    TimerManager* timers = tw.world.CreateObject("Timers")->AddComponent<TimerManager>();
    SceneObject* other = tw.world.CreateObject("Other");
    Holder* owner = nullptr;
    Event<> event;
    int seen = 0;
    Fixture() {
        Tweens(tw.world).Init(true, true);
        owner = tw.world.CreateObject("Owner")->AddComponent<Holder>();
        owner->seen = &seen;
    }
};

struct Case {
    const char* name;
    std::function<void(Fixture&)> arm;
};

TEST(DeadOwnerTest, NothingOfADestroyedOwnerRunsAndItsEntriesAreDropped) {
    const Case cases[] = {
        {"repeating timer", [](Fixture& f) { f.timers->Add(0.1f, TimerCallback(f.owner, &Holder::Hit)); }},
        {"tween on another object with a completion callback",
         [](Fixture& f) {
             Holder* o = f.owner;
             DOLocalMoveX(f.other->GetTransform(), 5, 0.5f).SetLink(*o).OnUpdate([o] { o->Hit(); }).OnComplete([o] { o->Hit(); });
         }},
        {"tween of no target", [](Fixture& f) {
             Holder* o = f.owner;
             DOVirtual::Float(0, 1, 0.5f, [o](float) { o->Hit(); }).SetLink(*o);
         }},
        {"delayed call", [](Fixture& f) {
             Holder* o = f.owner;
             DOVirtual::DelayedCall(0.5f, [o] { o->Hit(); }).SetLink(*o);
         }},
        {"sequence waiting on seconds", [](Fixture& f) { f.owner->StartSequence(f.owner->WaitThenHit(0.5f)); }},
        {"listener", [](Fixture& f) {
             Holder* o = f.owner;
             f.event.AddListener(*o, [o] { o->Hit(); });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        c.arm(f);
        f.tw.Frames(3);
        f.event.Invoke();
        const int before = f.seen;
        f.tw.world.DestroyNow(&f.owner->Owner());
        f.tw.Frames(60);
        f.event.Invoke();
        EXPECT_EQ(f.seen, before) << "nothing ran after the owner went";
        EXPECT_TRUE(f.timers->timersDic.empty() && f.timers->timerTempDic.empty());
        EXPECT_EQ(Tweens(f.tw.world).ActiveCount(), 0u);
        EXPECT_EQ(f.tw.world.Sequences().Count(), 0u);
        EXPECT_EQ(f.event.ListenerCount(), 0u);
    }
}

TEST(DeadOwnerTest, ALiveOwnerGetsItsCallbacks) {
    Fixture f;
    f.timers->Add(0.1f, TimerCallback(f.owner, &Holder::Hit));
    Holder* o = f.owner;
    DOLocalMoveX(f.other->GetTransform(), 5, 0.5f).SetLink(*o).OnComplete([o] { o->Hit(); });
    f.owner->StartSequence(f.owner->WaitThenHit(0.5f));
    f.event.AddListener(*o, [o] { o->Hit(); });
    f.tw.Seconds(1.05);
    f.event.Invoke();
    // Timer every 0.1 s from the frame after it was added (9 or 10), the tween's end, the wait, the click.
    EXPECT_GE(f.seen, 12);
    EXPECT_LE(f.seen, 13);
    EXPECT_EQ(f.event.ListenerCount(), 1u);
}

TEST(DeadOwnerTest, AnOwnerDestroyedByAnEarlierCallbackOfTheSameStepGetsNoLaterOne) {
    Fixture f;
    Holder* o = f.owner;
    World* world = &f.tw.world;
    int completes = 0;
    // The last update destroys the owner; the completion of the same step must not run.
    DOLocalMoveX(f.other->GetTransform(), 5, 0.1f)
        .SetLink(*o)
        .OnUpdate([world, o] {
            if (world->Time().time > 0.09) world->DestroyNow(&o->Owner());
        })
        .OnComplete([&completes] { ++completes; });
    f.tw.Frames(20);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(Tweens(f.tw.world).ActiveCount(), 0u);
}

} // namespace
