// Two games in one process: each world keeps its own singletons, assets, settings and services.
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "engine/assets/AssetDatabase.h"
#include "engine/services/Services.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"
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
