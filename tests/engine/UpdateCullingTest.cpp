// Update culling: components far from the focus sleep, and account for every frame they slept when they
// wake; destroying things at any point is safe; a camera with a reach becomes the focus.
#include "TestWorld.h"

#include "engine/render/Camera.h"
#include "engine/scene/UpdateCulling.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace mp;

namespace {

class Ticker : public Component {
    MP_COMPONENT(Ticker)
public:
    int updates = 0;
    int sleptFrames = 0;
    double sleptSeconds = 0;
    double updatedSeconds = 0;
    int catchUps = 0;
    bool cullOnCreate = true;
    void OnCreate() override { SetUpdateCulling(cullOnCreate); }
    void Update() override {
        ++updates;
        updatedSeconds += GetWorld().Time().deltaTime;
    }
    void CatchUp(int frames, float seconds) override {
        ++catchUps;
        sleptFrames += frames;
        sleptSeconds += seconds;
    }
    // Frames it has run or been told it slept through.
    int Accounted() const { return updates + sleptFrames; }
};

class UpdateCullingTest : public ::testing::Test {
protected:
    Ticker* At(float x, float z, const char* name = "Ticker") {
        SceneObject* o = tw.world.CreateObject(name);
        o->GetTransform().SetPosition({x, 0, z});
        return o->AddComponent<Ticker>();
    }
    SceneObject* Focus(float x, float z, float reach) {
        SceneObject* f = tw.world.CreateObject("Focus");
        f->GetTransform().SetPosition({x, 7, z});
        tw.world.Culling().SetFocus(f, reach);
        return f;
    }
    // Frames of alternating length, so slept seconds are checked as well as frames.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            const float dt = (m_frame++ % 2) ? 1.0f / 30 : 1.0f / 60;
            m_elapsed += dt;
            tw.Frame(dt);
        }
    }
    // Every frame since the component's first one is accounted for, in count and in time.
    void ExpectCaughtUp(const Ticker& t, int frames, double seconds) {
        EXPECT_EQ(t.Accounted(), frames) << t.Name();
        EXPECT_NEAR(t.updatedSeconds + t.sleptSeconds, seconds, 1e-4) << t.Name();
    }
    test::TestWorld tw;
    int m_frame = 0;
    double m_elapsed = 0;
};

TEST_F(UpdateCullingTest, WithoutAFocusEveryCulledComponentUpdatesEachFrame) {
    Ticker* near = At(0, 0);
    Ticker* far = At(5000, -5000);
    Frames(4);
    EXPECT_EQ(near->updates, 4);
    EXPECT_EQ(far->updates, 4);
    EXPECT_EQ(tw.world.Culling().AwakeCount(), 2u);
}

TEST_F(UpdateCullingTest, FarComponentsSleepAndCatchUpExactlyWhenTheFocusComesNear) {
    SceneObject* focus = Focus(0, 0, 60);
    Ticker* near = At(10, 30, "Near");
    Ticker* far = At(0, 400, "Far");
    Ticker* beyond = At(-300, 0, "Beyond");  // stays asleep throughout
    Frames(5);
    EXPECT_EQ(near->updates, 5);
    EXPECT_EQ(far->updates, 0);
    EXPECT_FALSE(tw.world.Culling().IsAwake(*far));
    EXPECT_EQ(tw.world.Culling().AwakeCount(), 1u);

    focus->GetTransform().SetPosition({0, 7, 390});
    Frames(3);
    EXPECT_EQ(far->catchUps, 1);
    ExpectCaughtUp(*far, 8, m_elapsed);
    EXPECT_EQ(far->updates, 3);
    EXPECT_EQ(near->updates, 5) << "left behind, so asleep";

    focus->GetTransform().SetPosition({0, 7, 0});
    Frames(2);
    ExpectCaughtUp(*near, 10, m_elapsed);
    EXPECT_EQ(near->catchUps, 1);
    EXPECT_EQ(beyond->updates, 0);
    EXPECT_EQ(beyond->catchUps, 0);
}

TEST_F(UpdateCullingTest, TheReachIsMeasuredAcrossTheGround) {
    Focus(0, 0, 60);
    Ticker* inside = At(0, 40);
    Ticker* outside = At(0, 140);
    // High above the focus: the height does not count.
    Ticker* above = At(0, 0);
    above->GetTransform().SetPosition({0, 500, 0});
    Frames(1);
    EXPECT_EQ(inside->updates, 1);
    EXPECT_EQ(above->updates, 1);
    EXPECT_EQ(outside->updates, 0);
}

TEST_F(UpdateCullingTest, LosingTheFocusWakesEverythingWithItsMissedFrames) {
    SceneObject* focus = Focus(0, 0, 30);
    Ticker* far = At(900, 900);
    Frames(4);
    EXPECT_EQ(far->updates, 0);
    tw.world.DestroyNow(focus);
    Frames(2);
    ExpectCaughtUp(*far, 6, m_elapsed);
    EXPECT_EQ(far->updates, 2);
}

// Destroys a neighbour in the same cell, then itself, at once, from inside its Update.
class Destroyer : public Ticker {
    MP_COMPONENT(Destroyer)
public:
    SceneObject* victim = nullptr;
    void Update() override {
        Ticker::Update();
        GetWorld().DestroyNow(victim);
        GetWorld().DestroyNow(&Owner());
    }
};

TEST_F(UpdateCullingTest, ComponentsMayBeDestroyedAsleepAwakeOrDuringTheirOwnUpdate) {
    SceneObject* focus = Focus(0, 0, 30);
    Ticker* awake = At(0, 0);
    Ticker* asleep = At(800, 0);
    Ticker* other = At(1, 1);
    Frames(1);
    EXPECT_EQ(tw.world.Culling().Count(), 3u);
    tw.world.DestroyNow(&asleep->Owner());
    tw.world.Destroy(&awake->Owner());
    Frames(1);
    EXPECT_EQ(tw.world.Culling().Count(), 1u);
    EXPECT_EQ(other->updates, 2);
    // A pending one (never placed) may go too, and the focus may move over where the sleeper was.
    Ticker* fresh = At(0, 0);
    tw.world.DestroyNow(fresh);
    focus->GetTransform().SetPosition({800, 7, 0});
    Frames(2);
    EXPECT_EQ(tw.world.Culling().Count(), 1u);
    EXPECT_EQ(other->updates, 2);

    focus->GetTransform().SetPosition({0, 7, 0});
    SceneObject* pair = tw.world.CreateObject("Pair");
    pair->GetTransform().SetPosition({2, 0, 2});  // in the cell of `other`
    auto* destroyer = pair->AddComponent<Destroyer>();
    destroyer->victim = &other->Owner();
    Frames(1);
    EXPECT_EQ(tw.world.Culling().Count(), 0u);
    Frames(1);
}

// Switches culling on from inside its own Update, as a component deciding late would.
class LateCulled : public Ticker {
    MP_COMPONENT(LateCulled)
public:
    void OnCreate() override {}
    void Update() override {
        Ticker::Update();
        SetUpdateCulling(true);
    }
};

TEST_F(UpdateCullingTest, SwitchingCullingOnOrOffNeverRunsAComponentTwiceInAFrame) {
    SceneObject* o = tw.world.CreateObject("Late");
    auto* late = o->AddComponent<LateCulled>();
    Frames(3);
    EXPECT_EQ(late->updates, 3);
    EXPECT_TRUE(late->UpdateCulled());

    Ticker* t = At(0, 0);
    Frames(1);
    t->SetUpdateCulling(false);
    Frames(2);
    t->SetUpdateCulling(true);
    t->SetUpdateCulling(false);
    Frames(2);
    EXPECT_EQ(t->updates, 5);
    EXPECT_EQ(tw.world.Culling().Count(), 1u);  // only the late one
}

// Writes its name to a shared log each Update, so a test sees the order culled components run in.
class Logger : public Ticker {
    MP_COMPONENT(Logger)
public:
    std::vector<std::string>* log = nullptr;
    void Update() override {
        Ticker::Update();
        log->push_back(Name());
    }
};

TEST_F(UpdateCullingTest, AwakeCellsRunInTheOrderTheyWereMadeWhateverWokeThemLater) {
    // Reach 20 on 16-unit cells: two cells apart is in reach, three is not.
    std::vector<std::string> log;
    SceneObject* focus = Focus(50, 0, 20);
    auto add = [&](const char* name, float x) {
        SceneObject* o = tw.world.CreateObject(name);
        o->GetTransform().SetPosition({x, 0, 0});
        o->AddComponent<Logger>()->log = &log;
    };
    add("First", 1);    // cell 0, out of reach at first
    add("Second", 50);  // cell 3
    struct Case {
        float focusX;
        const char* lateName;  // joins a new cell before the frame, or none
        float lateX;
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {50, nullptr, 0, {"Second"}},
        {20, nullptr, 0, {"First", "Second"}},  // the older cell woke after the newer one
        {20, "Third", 40, {"First", "Second", "Third"}},
        {50, nullptr, 0, {"Second", "Third"}},
        {-30, nullptr, 0, {"First"}},
        {20, nullptr, 0, {"First", "Second", "Third"}},
    };
    for (const Case& c : cases) {
        focus->GetTransform().SetPosition({c.focusX, 7, 0});
        if (c.lateName) add(c.lateName, c.lateX);
        log.clear();
        Frames(1);
        EXPECT_EQ(log, c.order) << "focus at " << c.focusX;
    }
}

TEST_F(UpdateCullingTest, ACameraWithAReachIsTheFocusWhileItIsEnabled) {
    SceneObject* o = tw.world.CreateObject("Camera");
    auto* camera = o->AddComponent<Camera>();
    EXPECT_EQ(tw.world.Culling().Focus(), nullptr) << "no reach, no focus";
    camera->SetEnabled(false);
    camera->updateReach = 120;
    camera->SetEnabled(true);
    EXPECT_EQ(tw.world.Culling().Focus(), o);
    EXPECT_EQ(tw.world.Culling().Reach(), 120);
    camera->SetEnabled(false);
    EXPECT_EQ(tw.world.Culling().Focus(), nullptr);
}

} // namespace

TEST_F(UpdateCullingTest, PositionsThatAreNotFiniteCountAsFarAway) {
    // A focus or a component at infinity or NaN must neither overflow the cell arithmetic nor wake anything.
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    SceneObject* focus = Focus(0, 0, 60);
    Ticker* near = At(5, 5, "Near");
    Ticker* lost = At(inf, -inf, "Lost");
    Ticker* broken = At(nan, nan, "Broken");
    Frames(3);
    EXPECT_EQ(near->updates, 3);
    EXPECT_EQ(lost->updates, 0);
    EXPECT_EQ(broken->updates, 0);

    focus->GetTransform().SetPosition({-inf, 7, inf});
    Frames(2);
    EXPECT_EQ(near->updates, 3) << "a focus at infinity is far from everything";

    focus->GetTransform().SetPosition({0, 7, 0});
    Frames(1);
    EXPECT_EQ(near->catchUps, 1);
    ExpectCaughtUp(*near, 6, m_elapsed);
    EXPECT_EQ(lost->updates + broken->updates, 0);
}
