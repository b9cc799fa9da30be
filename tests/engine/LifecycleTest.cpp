// Lifecycle order, activation, deferred and immediate destruction, and handles to destroyed things.
#include "TestWorld.h"

#include "engine/scene/Component.h"
#include "engine/scene/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mp;

namespace {
// Points at the running fixture's log without owning it. It is null outside SetUp and TearDown,
// and hooks that fire then are dropped.
std::vector<std::string>* g_log = nullptr;

void Note(const std::string& who, const char* what) {
    if (g_log) g_log->push_back(who + "." + what);
}

// Logs each hook as "id.hook". The id is a plain field set after AddComponent returns, so hooks
// that run inside that call are logged under the default "r".
class Recorder : public Component {
    MP_COMPONENT(Recorder)
public:
    std::string id = "r";
    void OnCreate() override { Note(id, "create"); }
    void OnEnable() override { Note(id, "enable"); }
    void OnStart() override { Note(id, "start"); }
    void FixedUpdate() override { Note(id, "fixed"); }
    void Update() override { Note(id, "update"); }
    void PostUpdate() override { Note(id, "post"); }
    void OnDisable() override { Note(id, "disable"); }
    void OnDestroy() override { Note(id, "destroy"); }
};

// Uses no per-frame hook: must never be in a phase list.
class Quiet : public Component {
    MP_COMPONENT(Quiet)
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_log = &log; }
    // Must be cleared here: the fixture's members are destroyed after TearDown in reverse order,
    // log before tw. The world's teardown still fires OnDisable and OnDestroy, which would
    // otherwise write into a dead vector.
    void TearDown() override { g_log = nullptr; }
    // On an active object, create and enable have already been logged as "r" by the time the id is
    // set. On an inactive object they wait, and use the new id.
    Recorder* Add(SceneObject* o, const std::string& id) {
        auto* r = o->AddComponent<Recorder>();
        r->id = id;
        return r;
    }
    test::TestWorld tw;
    std::vector<std::string> log;
};

// Keeps the order of the log. The dot is part of the prefix, so asking for "a" does not pick up an
// id such as "ab".
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& who) {
    std::vector<std::string> out;
    for (const auto& l : log)
        if (l.rfind(who + ".", 0) == 0) out.push_back(l);
    return out;
}
} // namespace

TEST_F(LifecycleTest, FirstFrameRunsCreateEnableStartThenUpdateThenPostUpdate) {
    // A fixed step as long as a frame gives one step per frame. The first frame logs none, while
    // the second logs one ahead of its update.
    tw.world.Time().fixedDeltaTime = 1.0f / 60.0f;
    SceneObject* o = tw.world.CreateObject("A");
    // OnCreate runs inside AddComponent (id is set afterwards, so it is logged under the default id).
    Add(o, "a");
    tw.Frame();
    const std::vector<std::string> expected{"r.create", "r.enable", "a.start", "a.update", "a.post"};
    EXPECT_EQ(log, expected);
    log.clear();
    tw.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a.fixed", "a.update", "a.post"}));
}

TEST_F(LifecycleTest, PostUpdateComesAfterEveryUpdateOfTheFrame) {
    Add(tw.world.CreateObject("A"), "a");
    Add(tw.world.CreateObject("B"), "b");
    tw.Frames(2);
    // Drops the create, enable and start lines of the first frames, leaving a settled frame to
    // compare.
    log.clear();
    tw.world.Time().fixedDeltaTime = 0;  // keep fixed steps out of this check
    tw.Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a.update", "b.update", "a.post", "b.post"}));
}

TEST_F(LifecycleTest, NothingRunsOnInactiveObjectsUntilActivated) {
    SceneObject* parent = tw.world.CreateObject("Parent");
    // The parent is switched off before the child exists, so the child is inactive from its
    // creation although its own flag was not touched.
    parent->SetActive(false);
    SceneObject* child = tw.world.CreateObject("Child", parent);
    Add(child, "c");
    tw.Frames(3);
    EXPECT_TRUE(log.empty());
    parent->SetActive(true);
    tw.Frame();
    // Creation waited for the activation, so it runs with the id already set.
    EXPECT_EQ(Only(log, "c"), (std::vector<std::string>{"c.create", "c.enable", "c.start", "c.update", "c.post"}));
    log.clear();
    parent->SetActive(false);
    // No frame runs in between: OnDisable is called inside SetActive. Deactivating does not
    // destroy, so no destroy line follows.
    EXPECT_EQ(log, (std::vector<std::string>{"c.disable"}));
    log.clear();
    tw.Frames(2);
    EXPECT_TRUE(log.empty());
}

TEST_F(LifecycleTest, DisabledComponentGetsNoUpdateAndStartsWhenEnabled) {
    SceneObject* o = tw.world.CreateObject("A");
    Recorder* r = Add(o, "a");
    // Disabled before its first frame, so OnStart is still owed. Enabling it later has to give
    // enable first and then that delayed start.
    r->SetEnabled(false);
    log.clear();
    tw.Frames(2);
    EXPECT_TRUE(Only(log, "a").empty());
    r->SetEnabled(true);
    tw.Frame();
    EXPECT_EQ(Only(log, "a").front(), "a.enable");
    EXPECT_EQ(Only(log, "a")[1], "a.start");
}

TEST_F(LifecycleTest, OnlyComponentsWithAHookAreInThatPhaseList) {
    SceneObject* o = tw.world.CreateObject("A");
    for (int i = 0; i < 5; ++i) o->AddComponent<Quiet>();
    // The list holds components, not objects: five without an Update hook add nothing, and the one
    // Recorder added next to them makes it 1.
    EXPECT_EQ(tw.world.UpdateListSize(), 0u);
    Add(o, "a");
    EXPECT_EQ(tw.world.UpdateListSize(), 1u);
}

TEST_F(LifecycleTest, DestroyWaitsForTheEndOfTheFrameDestroyNowDoesNot) {
    SceneObject* a = tw.world.CreateObject("A");
    SceneObject* b = tw.world.CreateObject("B");
    // Handles are taken before the destruction because the raw pointers a and b give no sign that
    // their object has gone.
    Ref<SceneObject> refA(a), refB(b);
    Add(a, "a");
    Add(b, "b");
    tw.Frame();
    tw.world.Destroy(a);
    EXPECT_TRUE(refA) << "deferred destroy keeps the object until the frame's end";
    tw.world.DestroyNow(b);
    EXPECT_FALSE(refB);
    // Also removes the lines DestroyNow(b) logged on the spot, so the last check shows that b gets
    // no further hook in the next frame.
    log.clear();
    tw.Frame();
    EXPECT_FALSE(refA);
    // A still updated in the frame it was destroyed in, then went.
    EXPECT_EQ(Only(log, "a"), (std::vector<std::string>{"a.fixed", "a.update", "a.post", "a.disable", "a.destroy"}));
    EXPECT_TRUE(Only(log, "b").empty());
}

TEST_F(LifecycleTest, DestroyingAParentDestroysChildrenAndTheirHandlesReadAbsent) {
    SceneObject* parent = tw.world.CreateObject("P");
    SceneObject* child = tw.world.CreateObject("C", parent);
    // One handle to the component and one to its object: destroying the parent must clear both,
    // though neither was named in the call.
    Ref<Recorder> childComponent(Add(child, "c"));
    Ref<SceneObject> childObject(child);
    tw.world.DestroyNow(parent);
    EXPECT_FALSE(childComponent);
    EXPECT_EQ(childComponent.Get(), nullptr);
    EXPECT_FALSE(childObject);
    EXPECT_EQ(tw.world.Find("/P"), nullptr);
}

TEST_F(LifecycleTest, ComponentDestroyedDuringUpdateOfAnotherIsSkippedSafely) {
    struct Killer : Component {
        MP_COMPONENT(Killer)
        Ref<SceneObject> victim;
        // In the second frame the victim is already gone, so Get() gives null and that null is
        // what DestroyNow receives.
        void Update() override { GetWorld().DestroyNow(victim.Get()); }
    };
    // A is created before B and updates run in that order, so the Killer acts while b is still
    // waiting for its turn in the same pass.
    SceneObject* a = tw.world.CreateObject("A");
    SceneObject* b = tw.world.CreateObject("B");
    a->AddComponent<Killer>()->victim = b;
    Add(b, "b");
    tw.Frame();
    EXPECT_TRUE(Only(log, "b.update").empty());
    // Destroy has to be the last line for b; a hook called on it later in the frame would come
    // after it.
    EXPECT_EQ(Only(log, "b").back(), "b.destroy");
    tw.Frame();
}

TEST_F(LifecycleTest, WorldTeardownDestroysEverything) {
    {
        // A second world in its own scope, so its destructor runs while g_log is still set. The
        // log is cleared just before the scope closes, which leaves only the teardown lines,
        // disable before destroy.
        test::TestWorld other;
        Add(other.world.CreateObject("A"), "x");
        other.Frame();
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"x.disable", "x.destroy"}));
}
