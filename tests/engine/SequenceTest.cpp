// Timed sequences: frame waits, scaled and real waits under a time scale, nesting, stopping with the owner.
#include "TestWorld.h"

#include "engine/coro/Sequence.h"
#include "engine/scene/Component.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
class Host : public Component {
    MP_COMPONENT(Host)
public:
    // Each mark is stored with the world's frame count at that moment, which lets the tests check
    // in which frame a sequence resumed.
    std::vector<std::pair<std::string, long>> marks;
    void Mark(const std::string& what) { marks.emplace_back(what, GetWorld().Time().frameCount); }

    Sequence Frames() {
        Mark("begin");
        co_await NextFrame{};
        Mark("next");
        co_await EndOfFrame{};
        Mark("end-of-frame");
    }
    Sequence Wait(float s, bool real) {
        if (real) co_await RealSeconds(s);
        else co_await Seconds(s);
        Mark("woke");
    }
    Sequence Inner() {
        co_await Seconds(0.5f);
        Mark("inner");
    }
    Sequence Outer() {
        co_await Inner();
        Mark("outer");
    }
    // Gives the frame of the first mark with that name, or -1 if it was not reached, which the
    // tests use to show that a sequence is still waiting or was stopped.
    long FrameOf(const std::string& what) const {
        for (const auto& [w, f] : marks)
            if (w == what) return f;
        return -1;
    }
};

class SequenceTest : public ::testing::Test {
protected:
    Host* MakeHost() { return tw.world.CreateObject("Host")->AddComponent<Host>(); }
    test::TestWorld tw;
};
} // namespace

TEST_F(SequenceTest, RunsAtOnceUntilTheFirstWaitThenNextFrameAndEndOfFrame) {
    Host* h = MakeHost();
    tw.Frame();  // frame 1
    h->StartSequence(h->Frames());
    // No frame has run since StartSequence, so the body up to its first co_await ran inside that
    // call.
    EXPECT_EQ(h->FrameOf("begin"), 1);
    EXPECT_EQ(h->FrameOf("next"), -1);
    tw.Frame();
    EXPECT_EQ(h->FrameOf("next"), 2);
    // The same frame as "next": a wait for the end of the frame, begun during frame 2, finishes in
    // frame 2.
    EXPECT_EQ(h->FrameOf("end-of-frame"), 2);
}

TEST_F(SequenceTest, ScaledWaitsStretchWithTheTimeScaleRealWaitsDoNot) {
    struct Case {
        bool real;
        float scale;
        long wakeFrame;
    };
    // 1 s at 60 Hz is 60 frames of real time; at scale 0.15 scaled time needs 400 frames.
    const Case cases[] = {{false, 1.0f, 60}, {false, 0.15f, 400}, {true, 0.15f, 60}, {true, 0.0f, 60}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "real=" << c.real << " scale=" << c.scale);
        // A fresh world for each case starts the frame count from zero and keeps one case's time
        // scale out of the next.
        test::TestWorld world;
        Host* h = world.world.CreateObject("H")->AddComponent<Host>();
        // At scale 0.15 a frame adds 0.15 / 60 = 0.0025 s of scaled time, so 1 s takes 400 frames.
        // At scale 0 scaled time stands still, and the real wait must still end at frame 60.
        world.world.Time().timeScale = c.scale;
        h->StartSequence(h->Wait(1.0f, c.real));
        // Runs past the longest expected wait of 400 frames, so a late wake shows up as a wrong
        // number and not as -1.
        world.Frames(450);
        EXPECT_EQ(h->FrameOf("woke"), c.wakeFrame);
    }
}

TEST_F(SequenceTest, AwaitingAnotherSequenceRunsItToItsEnd) {
    Host* h = MakeHost();
    h->StartSequence(h->Outer());
    tw.Frames(40);
    // Half a second is 30 frames. The outer sequence goes on in the frame in which the inner one
    // ends, so both marks carry 30.
    EXPECT_EQ(h->FrameOf("inner"), 30);
    EXPECT_EQ(h->FrameOf("outer"), 30);
}

TEST_F(SequenceTest, StopsWhenTheObjectIsDeactivatedOrDestroyedOrStopped) {
    Host* a = MakeHost();
    Host* b = MakeHost();
    Host* c = MakeHost();
    // Each wait is 0.1 s, or 6 frames, so the 20 frames run later would be enough to wake any of
    // them that had not been stopped.
    a->StartSequence(a->Wait(0.1f, false));
    b->StartSequence(b->Wait(0.1f, false));
    SequenceHandle handle = c->StartSequence(c->Wait(0.1f, false));
    EXPECT_TRUE(handle.Running());
    a->Owner().SetActive(false);
    // Taken before the destruction, since b itself must not be used afterwards.
    Ref<Host> bRef(b);
    tw.world.DestroyNow(&b->Owner());
    handle.Stop();
    tw.Frames(20);
    EXPECT_EQ(a->FrameOf("woke"), -1);
    EXPECT_FALSE(bRef);
    EXPECT_EQ(c->FrameOf("woke"), -1);
    EXPECT_FALSE(handle.Running());
    // Stopped sequences are also removed from the world's list, whichever of the three ways ended
    // them.
    EXPECT_EQ(tw.world.Sequences().Count(), 0u);
    a->Owner().SetActive(true);
    tw.Frames(20);
    EXPECT_EQ(a->FrameOf("woke"), -1) << "a stopped sequence does not come back";
}

TEST_F(SequenceTest, AnInactiveObjectCannotStartASequence) {
    Host* h = MakeHost();
    h->Owner().SetActive(false);
    // The wait is zero seconds long, so it is the inactive owner and not the waiting time that
    // keeps the mark away. The call still returns a handle that can be asked whether it runs.
    SequenceHandle handle = h->StartSequence(h->Wait(0.0f, false));
    EXPECT_FALSE(handle.Running());
    EXPECT_TRUE(h->marks.empty());
}
