// The ad service's bridge queue: callbacks from other threads wait for the main thread's frame update, run
// in order, and one that throws neither stops the others nor the frame.
#include "FakeAdService.h"
#include "TestWorld.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace mp;

// Drives the ad service's queue directly through Post and Pending, with frames of a small test
// world to run it. One test posts from a worker thread and from inside a callback; the other
// queues callbacks that throw ahead of one that must still run.
TEST(AdQueueTest, CallbacksFromAnyThreadRunOnTheMainThreadInTheFrameUpdate) {
    test::TestWorld t;
    auto* ads = Services::Of(t.world).Install(std::make_unique<test::FakeAdService>());
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    auto record = [&](int n) {
        // The number is captured by value because record's parameter is gone when the callback
        // runs.
        return [&, n] {
            ran.push_back(n);
            threads.push_back(std::this_thread::get_id());
        };
    };
    std::thread worker([&] {
        for (int n = 0; n < 100; ++n) ads->Post(record(n));
    });
    // Joining first means all 100 posts are in before the checks, and no other thread is left to
    // touch the vectors.
    worker.join();
    EXPECT_TRUE(ran.empty()) << "nothing runs on the thread that posts";
    // The outer callback records nothing itself, so the first frame leaves 100 entries and one
    // pending post; 1000 arrives in the second.
    ads->Post([&] { ads->Post(record(1000)); });
    t.Frame();
    ASSERT_EQ(ran.size(), 100u);
    for (int n = 0; n < 100; ++n) EXPECT_EQ(ran[n], n);
    for (auto id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(ads->Pending(), 1u) << "what a callback posts waits for the next frame";
    t.Frame();
    EXPECT_EQ(ran.back(), 1000);
}

TEST(AdQueueTest, ACallbackThatThrowsIsLoggedAndTheRestRun) {
    test::TestWorld t;
    auto* ads = Services::Of(t.world).Install(std::make_unique<test::FakeAdService>());
    int after = 0;
    ads->Post([] { throw JavaException("java.lang.IllegalStateException", "no window"); });
    // An int is no std::exception, so a handler for that type alone would let it escape.
    ads->Post([] { throw 42; });
    ads->Post([&] { ++after; });
    LogCapture log;
    t.Frame();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.Contains("ad callback failed: java.lang.IllegalStateException: no window", LogLevel::Error));
    EXPECT_EQ(log.Count(LogLevel::Error), 2);
}
