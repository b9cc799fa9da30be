// Scene-wide singletons: registration, duplicates that stay unregistered, and clean world tear-down.
#include "TestWorld.h"

#include "game/SingletonComponent.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
// Checks how a singleton component claims and gives up its instance: when added to an active
// object, when its object wakes, when that object is destroyed and when the whole world ends. Solo
// carries the registration cases and Adder the reuse of a helper component. Each test builds its
// own TestWorld, so it starts with no instance registered.
class Solo : public SingletonComponent<Solo> {
    MP_COMPONENT(Solo)
public:
    int value = 0;
};

class Helper : public Component {
    MP_COMPONENT(Helper)
};

class Adder : public SingletonComponent<Adder> {
    MP_COMPONENT(Adder)
public:
    Helper* Ensure() { return AddComponent<Helper>(); }
};
} // namespace

TEST(SingletonComponentTest, FirstInstanceRegistersDuplicatesStayAliveUnregistered) {
    test::TestWorld tw;
    EXPECT_FALSE(Solo::Exists());
    EXPECT_EQ(Solo::Instance(), nullptr);
    Solo* first = tw.world.CreateObject("First")->AddComponent<Solo>();
    Solo* second = tw.world.CreateObject("Second")->AddComponent<Solo>();
    EXPECT_TRUE(Solo::Exists());
    EXPECT_EQ(Solo::Instance(), first);
    EXPECT_TRUE(second->SurvivesSceneLoads()) << "every instance is marked, also a duplicate";
    // The duplicate goes first: its destruction must leave the first instance registered, and only
    // destroying the registered one may clear it.
    tw.world.DestroyNow(&second->Owner());
    EXPECT_TRUE(Solo::Exists()) << "destroying the duplicate changes nothing";
    EXPECT_EQ(Solo::Instance(), first);
    tw.world.DestroyNow(&first->Owner());
    EXPECT_FALSE(Solo::Exists());
    EXPECT_EQ(Solo::Instance(), nullptr);
}

TEST(SingletonComponentTest, InstanceOnAnInactiveObjectRegistersWhenItWakes) {
    test::TestWorld tw;
    SceneObject* o = tw.world.CreateObject("Sleeper");
    // Put to sleep before the component is added, so registration has to wait for SetActive(true).
    o->SetActive(false);
    o->AddComponent<Solo>();
    EXPECT_FALSE(Solo::Exists());
    o->SetActive(true);
    EXPECT_TRUE(Solo::Exists());
}

TEST(SingletonComponentTest, TearingDownAWorldLeavesNoStaleInstance) {
    {
        // The inner scope ends this world while Solo is still registered, so only the tear-down
        // can clear it. The 7 marks the old instance; the fresh one must read 0.
        test::TestWorld tw;
        tw.world.CreateObject("A")->AddComponent<Solo>()->value = 7;
        EXPECT_TRUE(Solo::Exists());
    }
    EXPECT_FALSE(Solo::Exists());
    EXPECT_EQ(Solo::Instance(), nullptr);
    test::TestWorld next;
    Solo* fresh = next.world.CreateObject("B")->AddComponent<Solo>();
    EXPECT_EQ(Solo::Instance(), fresh);
    EXPECT_EQ(fresh->value, 0);
}

TEST(SingletonComponentTest, ProtectedAddComponentReusesOrAdds) {
    test::TestWorld tw;
    Adder* adder = tw.world.CreateObject("A")->AddComponent<Adder>();
    Helper* h = adder->Ensure();
    ASSERT_NE(h, nullptr);
    // The second call finds the Helper already on the adder's own object and returns it.
    EXPECT_EQ(adder->Ensure(), h);
    EXPECT_EQ(&h->Owner(), &adder->Owner());
}
