// Timers on the physics step: firing cadence without carried overshoot, last firing, restart, removal.
#include "TestWorld.h"

#include "game/TimerManager.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
// Runs TimerManager through whole physics steps and counts its callbacks with a Counter, which
// also notes the world time of each firing once it has a world. The fixture makes one frame last
// one fixed step, so Steps(n) advances the timers n times. Its Tick() builds an equal callback on
// each call, which is how Add and Remove meet the same timer again. One test drives a TimerItem by
// hand instead.
struct Counter {
    int fired = 0;
    std::vector<double> at;
    World* world = nullptr;
    void Tick() {
        ++fired;
        if (world) at.push_back(world->Time().time);
    }
    void Other() {}
};

class TimerManagerTest : public ::testing::Test {
protected:
    TimerManagerTest() {
        // Frames as long as the 0.02 s physics step: exactly one step per frame.
        tw.world.Time().fixedDeltaTime = kStep;
        manager = tw.world.CreateObject("Timers")->AddComponent<TimerManager>();
        counter.world = &tw.world;
    }
    TimerCallback Tick() { return TimerCallback(&counter, &Counter::Tick); }
    static constexpr float kStep = 0.02f;
    void Steps(int n) { tw.Frames(n, kStep); }
    test::TestWorld tw;
    TimerManager* manager = nullptr;
    Counter counter;
};
} // namespace

TEST_F(TimerManagerTest, KeysFollowTheIdentityOfTheCallback) {
    Counter a, b;
    auto key = [this](TimerCallback c) { return manager->KeyOf(c); };
    EXPECT_EQ(key(TimerCallback(&a, &Counter::Tick)), key(TimerCallback(&a, &Counter::Tick)));
    EXPECT_NE(key(TimerCallback(&a, &Counter::Tick)), key(TimerCallback(&b, &Counter::Tick)));
    EXPECT_NE(key(TimerCallback(&a, &Counter::Tick)), key(TimerCallback(&a, &Counter::Other)));
    EXPECT_EQ(key(TimerCallback()), 1);
    EXPECT_NE(key(TimerCallback(&a, &Counter::Tick)), 1);
    EXPECT_EQ(manager->Add(0.1f, TimerCallback(&b, &Counter::Tick))->Key(), key(TimerCallback(&b, &Counter::Tick)));
}

TEST_F(TimerManagerTest, OneSecondTimerFiresOncePerSecondOfPhysicsTime) {
    manager->Add(1.0f, Tick());
    // 265 steps are 5.3 s: room for five firings even at 51 steps each (255), while a sixth needs
    // at least 300.
    Steps(265);
    // Active from the first merge (a frame after Add), then due after 50 steps of 0.02 s (51 when the
    // float countdown lands a hair above zero).
    ASSERT_EQ(counter.fired, 5);
    for (size_t i = 1; i < counter.at.size(); ++i) EXPECT_NEAR(counter.at[i] - counter.at[i - 1], 1.0, 0.021);
}

TEST_F(TimerManagerTest, OvershootIsNotCarriedIntoTheNextInterval) {
    TimerItem item(0.05f);
    item.mIntervalHandler = Tick();
    item.UpdateTime(0.03f);
    item.UpdateTime(0.03f);  // due, 0.01 over
    EXPECT_EQ(counter.fired, 1);
    EXPECT_FLOAT_EQ(item.dTime(), 0.05f);
    // The countdown began again at 0.05, so 0.01 is left after this. With the 0.01 carried over it
    // would have begun at 0.04 and be due now. escapeTime sums every step: 0.03 + 0.03 + 0.04 =
    // 0.10.
    item.UpdateTime(0.04f);
    EXPECT_EQ(counter.fired, 1) << "a carried overshoot would fire here";
    EXPECT_FLOAT_EQ(item.escapeTime(), 0.10f);
    EXPECT_FALSE(item.over());
}

TEST_F(TimerManagerTest, MarkedTimerAdvancesOnceMoreAndCanFireALastTime) {
    // The interval is one step long, so an extra advance shows up as an extra firing.
    auto item = manager->Add(0.02f, Tick());
    Steps(5);
    const int before = counter.fired;
    ASSERT_GT(before, 0);
    manager->Remove(Tick());
    Steps(1);
    EXPECT_EQ(counter.fired, before + 1) << "the step that removes it still advances it";
    EXPECT_EQ(manager->GetTimersDic(item->Key()), nullptr);
    Steps(5);
    EXPECT_EQ(counter.fired, before + 1);
}

TEST_F(TimerManagerTest, RemoveRightAfterAddHasNoEffect) {
    manager->Add(0.1f, Tick());
    // The timer still waits for its first merge, where Remove does not reach it, so it runs on
    // through the 50 steps (1 s).
    manager->Remove(Tick());
    Steps(50);
    EXPECT_GE(counter.fired, 9);
}

TEST_F(TimerManagerTest, AddOnAnExistingCallbackRestartsItWithItsFirstInterval) {
    auto first = manager->Add(1.0f, Tick());
    Steps(30);
    // The 0.1 is ignored: the existing item is rewound to its own 1 s. Without the rewind it would
    // fire within the next 45 steps, as 30 + 45 steps are 1.5 s; with it, the firing falls between
    // 45 and 55 steps after the restart.
    auto again = manager->Add(0.1f, Tick());
    EXPECT_EQ(again, first);
    EXPECT_FLOAT_EQ(again->eTime(), 1.0f);
    EXPECT_FLOAT_EQ(again->dTime(), 1.0f);
    EXPECT_FLOAT_EQ(again->escapeTime(), 0.0f);
    Steps(45);
    EXPECT_EQ(counter.fired, 0) << "the restart pushed the first firing back";
    Steps(10);
    EXPECT_EQ(counter.fired, 1);
}

TEST_F(TimerManagerTest, TimerWithoutCallbackCountsAndRepeats) {
    auto item = manager->Add(0.1f, TimerCallback());
    EXPECT_EQ(item->Key(), 1);
    Steps(50);
    EXPECT_EQ(manager->GetTimersDic(1), item);
    EXPECT_GT(item->escapeTime(), 0.9f);
    EXPECT_FALSE(item->over());
}
