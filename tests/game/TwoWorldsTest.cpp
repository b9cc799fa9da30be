// Two games in one process: each world keeps its own singletons, assets, settings, services, timer keys
// and push-box ranges.
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "character/MyPushBox.h"
#include "engine/assets/SceneLoader.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/services/Services.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"
#include "game/TimerManager.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

using namespace mp;

TEST(TwoWorldsTest, TwoLoadedGamesRunSideBySideEachOnItsOwnState) {
    test::GameWorld a, b;
    RecordingHaptics* buzzA = Services::Of(*a.world).Install(std::make_unique<RecordingHaptics>());
    RecordingHaptics* buzzB = Services::Of(*b.world).Install(std::make_unique<RecordingHaptics>());
    a.Frame();
    b.Frame();
    ASSERT_NE(MyGameLogic::InstanceIn(*a.world), nullptr);
    ASSERT_NE(MyGameLogic::InstanceIn(*b.world), nullptr);
    EXPECT_NE(MyGameLogic::InstanceIn(*a.world), MyGameLogic::InstanceIn(*b.world));
    EXPECT_NE(&a.world->Assets(), &b.world->Assets());
    EXPECT_EQ(buzzA->initCalls, 1);
    EXPECT_EQ(buzzB->initCalls, 1);

    // Only the first one starts running; the other mutes its music.
    a.Press("startBtn");
    b.Press("setBtn");
    b.Press("musicToggle");
    for (int i = 0; i < 120; ++i) {
        a.Frame();
        b.Frame();
    }
    {
        const auto in = a.Use();
        ASSERT_EQ(&World::Current(), a.world.get());
        EXPECT_TRUE(MyCharacterControl::Instance()->m_bStart);
        EXPECT_GT(MyCharacterControl::Instance()->GetTransform().Position().z, 5.0f);
        EXPECT_EQ(SoundMusicPlayer::Instance()->muteMusic(), 0);
        EXPECT_FALSE(MainUI::Instance()->setPanel->ActiveSelf());
        MyCharacterControl::Instance()->Dead("die");
    }
    {
        const auto in = b.Use();
        EXPECT_FALSE(MyCharacterControl::Instance()->m_bStart);
        EXPECT_NEAR(MyCharacterControl::Instance()->GetTransform().Position().z, -3.0f, 1e-3f);
        EXPECT_EQ(SoundMusicPlayer::Instance()->muteMusic(), 1);
        EXPECT_EQ(b.world->Prefs().GetInt("muteMusic", 0), 1);
        EXPECT_EQ(a.world->Prefs().GetInt("muteMusic", 0), 0);
    }
    EXPECT_EQ(buzzA->heavyImpacts, 1);
    EXPECT_EQ(buzzB->heavyImpacts, 0);

    // One world ending leaves the other whole: its frames run on and the current world is the one left.
    b.world.reset();
    for (int i = 0; i < 100; ++i) a.Frame();
    EXPECT_EQ(&World::Current(), a.world.get());
    EXPECT_TRUE(MainUI::Instance()->failPanel->ActiveSelf()) << "the first game's death shows its fail panel";
}

namespace {
struct Ticker {
    int fired = 0;
    void Hit() { ++fired; }
};
} // namespace

TEST(TwoWorldsTest, TimerKeysAndPushBoxRangesAreEachWorldsOwn) {
    test::GameWorld a, b;
    a.Frame();
    b.Frame();

    // The same two callbacks met in the other order: each world numbers them in the order it met them.
    TimerManager* timersA = TimerManager::InstanceIn(*a.world);
    TimerManager* timersB = TimerManager::InstanceIn(*b.world);
    ASSERT_NE(timersA, nullptr);
    ASSERT_NE(timersB, nullptr);
    Ticker x, y;
    const int ax = timersA->KeyOf(TimerCallback(&x, &Ticker::Hit)), ay = timersA->KeyOf(TimerCallback(&y, &Ticker::Hit));
    const int by = timersB->KeyOf(TimerCallback(&y, &Ticker::Hit)), bx = timersB->KeyOf(TimerCallback(&x, &Ticker::Hit));
    EXPECT_LT(ax, ay);
    EXPECT_LT(by, bx);
    timersA->Add(0.1f, TimerCallback(&x, &Ticker::Hit));
    a.Frame();
    EXPECT_NE(timersA->GetTimersDic(ax), nullptr);
    EXPECT_EQ(timersB->GetTimersDic(bx), nullptr);
    EXPECT_EQ(timersB->GetTimersDic(ax), nullptr);

    // Boxes that start in one world widen the next box's range there only; a new stage resets its own.
    MyPushBox::ResetStage(*a.world);
    MyPushBox::ResetStage(*b.world);
    for (float z : {300.0f, 310.0f, 320.0f})
    {
        SceneObject* box = SceneLoader::Instantiate(*a.world, "Elements/PushBox");
        ASSERT_NE(box, nullptr);
        box->GetTransform().SetPosition({300, 0, z});
    }
    a.Frame();
    b.Frame();
    EXPECT_EQ(MyPushBox::StageOf(*a.world).pushBoxRange, MyPushBox::FIRST_RANGE + 18);
    EXPECT_EQ(MyPushBox::StageOf(*b.world).pushBoxRange, MyPushBox::FIRST_RANGE);
    MyPushBox::StageOf(*a.world).burstThisStage = 2;
    MyPushBox::ResetStage(*b.world);
    EXPECT_EQ(MyPushBox::StageOf(*a.world).pushBoxRange, MyPushBox::FIRST_RANGE + 18);
    EXPECT_EQ(MyPushBox::StageOf(*a.world).burstThisStage, 2);
}
