// Tests of trigger enter/exit: passing through volumes, overlapping volumes, volumes or movers that are
// destroyed or switched off while inside, rigid bodies as movers, and handlers that change the world.
#include "PhysicsFixture.h"

namespace mp::test {
namespace {

// Drives a character or a falling ball through trigger volumes and checks the enters and exits
// recorded by a TriggerLog on either side. Run() moves the character and then steps the world, and
// that step finds the overlaps and calls the handlers. TriggerPairCount() tells whether the
// physics still remembers an overlap, which the logs alone can't show. Several tests destroy
// objects between steps or from inside a handler, after which pointers to them must not be used.
class TriggerTest : public PhysicsFixture, public ::testing::Test {
protected:
    // The character runs along +Z, one fixed step after each move (the order of a frame does not matter
    // here: the overlap test sees where the last move left it).
    void Run(CharacterController* cc, int frames, float perFrame = 0.1f) {
        for (int i = 0; i < frames; ++i) {
            cc->Move({0, 0, perFrame});
            world.Step(kDt);
        }
    }
    TriggerLog& LogOn(SceneObject* o) { return *o->AddComponent<TriggerLog>(); }
};

TEST_F(TriggerTest, PassingThroughAVolumeEntersOnceAndExitsOnceOnBothSides) {
    SceneObject* volume = Trigger("Food", {0, 1, 5}, {1, 2, 1});
    TriggerLog& onVolume = LogOn(volume);
    CharacterController* cc = Character({0, 0, 0});
    TriggerLog& onCharacter = LogOn(&cc->Owner());

    int enteredAt = -1;
    for (int frame = 0; frame < 100; ++frame) {
        Run(cc, 1);
        // Keeps the first frame only. After frame f the character is at z = (f + 1) * 0.1, so it
        // first passes 4.5 - 0.55 = 3.95 at z = 4.0, in frame 39.
        if (enteredAt < 0 && !onCharacter.entered.empty()) enteredAt = frame;
    }
    EXPECT_EQ(onCharacter.entered, std::vector<std::string>{"Food"});
    EXPECT_EQ(onCharacter.exited, std::vector<std::string>{"Food"});
    EXPECT_EQ(onVolume.entered, std::vector<std::string>{"Character"});
    EXPECT_EQ(onVolume.exited, std::vector<std::string>{"Character"});
    ASSERT_EQ(onVolume.enteredColliders.size(), 1u);
    EXPECT_EQ(onVolume.enteredColliders[0], static_cast<Collider*>(cc));
    EXPECT_EQ(onCharacter.enteredColliders[0], volume->GetComponent<Collider>());
    // The skin meets the volume's near face (z = 4.5) once the centre is within 0.55 of it.
    EXPECT_EQ(enteredAt, 39);
    EXPECT_EQ(physics.TriggerPairCount(), 0u);
}

TEST_F(TriggerTest, TwoOverlappingVolumesCountSeparately) {
    TriggerLog& a = LogOn(Trigger("SlowA", {0, 1, 5}, {2, 2, 4}));
    TriggerLog& b = LogOn(Trigger("SlowB", {0, 1, 6}, {2, 2, 4}));
    CharacterController* cc = Character({0, 0, 0});
    TriggerLog& character = LogOn(&cc->Owner());
    int most = 0;
    for (int frame = 0; frame < 120; ++frame) {
        Run(cc, 1);
        // SlowA spans z = 3 to 7 and SlowB 4 to 8. With a reach of 0.55 the character is in both
        // from about z = 3.5 to 7.5, so the count goes 0, 1, 2, 1, 0.
        const int inside = int(character.entered.size()) - int(character.exited.size());
        most = std::max(most, inside);
        ASSERT_GE(inside, 0);
    }
    EXPECT_EQ(most, 2);
    EXPECT_EQ(character.entered, (std::vector<std::string>{"SlowA", "SlowB"}));
    EXPECT_EQ(character.exited, (std::vector<std::string>{"SlowA", "SlowB"}));
    EXPECT_EQ(a.entered.size(), 1u);
    EXPECT_EQ(b.exited.size(), 1u);
}

TEST_F(TriggerTest, AVolumeDestroyedOrSwitchedOffWhileInsideGivesNoExit) {
    enum class Way { DestroyNow, DeferredDestroy, Deactivate, DisableCollider };
    // The ways share one world, so each round has to clear away its volume and character before
    // the next begins.
    for (Way way : {Way::DestroyNow, Way::DeferredDestroy, Way::Deactivate, Way::DisableCollider}) {
        SCOPED_TRACE(int(way));
        SceneObject* volume = Trigger("Road", {0, 1, 3}, {2, 2, 20});
        CharacterController* cc = Character({0, 0, 0});
        TriggerLog& character = LogOn(&cc->Owner());
        // The volume spans z = -7 to 13 and the character gets to z = 3, so it is inside from the
        // first step on.
        Run(cc, 30);
        ASSERT_EQ(character.entered.size(), 1u);
        ASSERT_EQ(physics.TriggerPairCount(), 1u);
        switch (way) {
        case Way::DestroyNow: world.DestroyNow(volume); break;
        case Way::DeferredDestroy: world.Destroy(volume); break;
        case Way::Deactivate: volume->SetActive(false); break;
        case Way::DisableCollider: volume->GetComponent<Collider>()->SetEnabled(false); break;
        }
        // Half a unit more leaves the character deep inside the volume's old place. An exit logged
        // here could come only from the volume going away, not from walking out.
        Run(cc, 5);
        EXPECT_EQ(physics.TriggerPairCount(), 0u);
        EXPECT_TRUE(character.exited.empty());
        if (way == Way::Deactivate || way == Way::DisableCollider) {
            // Back on while the character is still inside: a new enter.
            if (way == Way::Deactivate)
                volume->SetActive(true);
            else
                volume->GetComponent<Collider>()->SetEnabled(true);
            Run(cc, 1);
            EXPECT_EQ(character.entered.size(), 2u);
            // The two destroying ways have no volume left by now; only the ones that switch it off
            // need this.
            world.DestroyNow(volume);
        }
        world.DestroyNow(&cc->Owner());
    }
}

TEST_F(TriggerTest, AMoverDestroyedInsideGivesTheVolumeNoExit) {
    TriggerLog& onVolume = LogOn(Trigger("Road", {0, 1, 3}, {2, 2, 20}));
    CharacterController* cc = Character({0, 0, 0});
    Run(cc, 30);
    ASSERT_EQ(onVolume.entered.size(), 1u);
    world.DestroyNow(&cc->Owner());
    // The pair is checked after a further step, the point at which an exit for the vanished
    // character would be reported.
    world.Step(kDt);
    EXPECT_TRUE(onVolume.exited.empty());
    EXPECT_EQ(physics.TriggerPairCount(), 0u);
}

TEST_F(TriggerTest, AHandlerEatingThePickupOnEnterLeavesNoPairBehind) {
    SceneObject* food = Trigger("Food", {0, 1, 2}, {1, 2, 1});
    SceneObject* gold = Trigger("Gold", {0, 1, 2.2f}, {1, 2, 1});
    CharacterController* cc = Character({0, 0, 0});
    TriggerLog& character = LogOn(&cc->Owner());
    Ref<SceneObject> foodRef(food), goldRef(gold);
    // Destroys the volume while the step is still reporting its enter, so the physics must not
    // rely on the pair's collider once a handler returns.
    character.onEnter = [&](Collider& other) { world.DestroyNow(&other.Owner()); };
    // Food is met at z = 1.0 and Gold at 1.2, two frames apart. The run ends at z = 4.0, past the
    // far side of both, so a pair left behind would have given an exit.
    Run(cc, 40);
    EXPECT_FALSE(foodRef);
    EXPECT_FALSE(goldRef);
    EXPECT_EQ(character.entered, (std::vector<std::string>{"Food", "Gold"}));
    EXPECT_TRUE(character.exited.empty());
    EXPECT_EQ(physics.TriggerPairCount(), 0u);
}

TEST_F(TriggerTest, AHandlerDestroyingTheMoverStopsTheOtherEnters) {
    Trigger("A", {0, 1, 2}, {1, 2, 1});
    // At the very same place as A, so both enters fall due in one step and the first handler call
    // comes before the second enter is delivered.
    Trigger("B", {0, 1, 2}, {1, 2, 1});
    CharacterController* cc = Character({0, 0, 0});
    TriggerLog& character = LogOn(&cc->Owner());
    int calls = 0;
    Ref<SceneObject> alive(&cc->Owner());
    character.onEnter = [&](Collider&) {
        // Counted before the destroying: the character's log holds this handler, so its captures
        // may be gone once the character is.
        ++calls;
        world.DestroyNow(&cc->Owner());
    };
    // One frame at a time, with alive tested before each, because Run() uses cc and the handler
    // leaves it dangling.
    for (int frame = 0; frame < 40 && alive; ++frame) Run(cc, 1);
    EXPECT_FALSE(alive);
    EXPECT_EQ(calls, 1);
}

// Engine systems that count their steps: one there from the start, one created the first time a handler
// needs it, as a tween runner would be.
template <int N>
class CountingSystem : public WorldSystem {
public:
    explicit CountingSystem(World&) {}
    int steps = 0;
    void AfterFixedStep(float) override { ++steps; }
};

TEST_F(TriggerTest, AHandlerMayCreateAnEngineSystem) {
    // Systems are looked up by type, so the number in the template gives two separate systems from
    // one class.
    auto& before = world.System<CountingSystem<0>>();  // walked after the physics
    Trigger("Volume", {0, 1, 2}, {1, 2, 1});
    CharacterController* cc = Character({0, 0, 0});
    // Adding a system grows the list the world is walking.
    LogOn(&cc->Owner()).onEnter = [&](Collider&) { world.System<CountingSystem<1>>(); };
    Run(cc, 40);
    ASSERT_NE(world.FindSystem<CountingSystem<1>>(), nullptr);
    // The volume is met around the tenth of the 40 steps. Whether the new system already takes
    // part in the step that created it is left open.
    EXPECT_GT(world.FindSystem<CountingSystem<1>>()->steps, 0);
    // Exactly one count per step: the list growing in mid-walk must neither skip this system nor
    // call it twice.
    EXPECT_EQ(world.FindSystem<CountingSystem<0>>()->steps, 40);
    (void)before;
}

TEST_F(TriggerTest, ADynamicBodyFallingThroughAVolumeEntersAndExits) {
    TriggerLog& onVolume = LogOn(Trigger("Zone", {0, 5, 0}, {4, 1, 4}));
    SceneObject* ball = world.CreateObject("Ball");
    ball->GetTransform().SetPosition({0, 8, 0});
    ball->AddComponent<SphereCollider>()->SetRadius(0.25f);
    ball->AddComponent<Rigidbody>();
    TriggerLog& onBall = LogOn(ball);
    for (int frame = 0; frame < 90; ++frame) world.Step(kDt);
    // The zone ends at y = 4.5 and the ball's radius is 0.25, so below 4.25 it is clear of the
    // volume. Being under 3 also shows that the trigger did not hold it up.
    EXPECT_LT(ball->GetTransform().Position().y, 3);
    EXPECT_EQ(onVolume.entered, std::vector<std::string>{"Ball"});
    EXPECT_EQ(onVolume.exited, std::vector<std::string>{"Ball"});
    EXPECT_EQ(onBall.entered, std::vector<std::string>{"Zone"});
    EXPECT_EQ(onBall.exited, std::vector<std::string>{"Zone"});
}

TEST_F(TriggerTest, StaticSolidsAndTriggersOfTheMoverItselfMakeNoPairs) {
    CharacterController* cc = Character({0, 0, 0});
    Box("Near", {0, 1, 0.6f}, {1, 2, 0.5f});                // solid, overlapping the capsule
    Box("Aura", {0, 1, 0}, {3, 3, 3}, &cc->Owner(), true);  // the character's own volume
    TriggerLog& character = LogOn(&cc->Owner());
    // One step is enough, since an overlap that counts is reported in the first step that sees it.
    world.Step(kDt);
    EXPECT_TRUE(character.entered.empty());
    EXPECT_EQ(physics.TriggerPairCount(), 0u);
}

} // namespace
} // namespace mp::test
