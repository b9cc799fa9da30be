// The game on its real scene: start-up from the store, stage flow, purse and food, settings toggles, sounds
// and music.
#include "GameWorld.h"

#include "character/MyCharacterControl.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/HeadlessAudioBackend.h"
#include "engine/core/Log.h"
#include "engine/store/Settings.h"
#include "engine/tween/TweenManager.h"
#include "game/MyGameLogic.h"
#include "game/SoundMusicPlayer.h"
#include "level/MyGameStage.h"
#include "ui/MainUI.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mp;

namespace {
// Plays the main scene by pressing its buttons and checks that the game logic, the screen, the
// store and the audio agree. A test that needs saved progress writes it before it builds the
// GameWorld, then runs a frame so that the game has started before anything is read. From then on
// the singletons are the way in, and they belong to the world now running, so a relaunch is played
// by ending one world before building the next on the same directory. Sounds are collected in a
// list that the tests empty before the step they want to judge.
void Store(const std::filesystem::path& dir, const std::vector<std::pair<std::string, int>>& values) {
    auto s = Settings::Open(dir);
    for (const auto& [k, v] : values) s->SetInt(k, v);
    s->Save();
}

// Goes through a connection of its own, so even while the game runs it shows what has reached the
// store.
int Stored(const std::filesystem::path& dir, const char* key, int def = -1) { return Settings::Open(dir)->GetInt(key, def); }

// Takes the sounds asked for since the last call and leaves the list empty. A bare call therefore
// serves to forget earlier sounds.
std::vector<std::string> Sounds(test::GameWorld& g) { return g.world->System<AudioSystem>().TakeSounds(); }

bool Contains(const std::vector<std::string>& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }
} // namespace

TEST(GameFlowTest, FirstLaunchStartsAtStageOneWithAnEmptyPurseAndEverythingAudible) {
    test::GameWorld g;
    g.Frame();
    MyGameLogic* logic = MyGameLogic::Instance();
    MainUI* ui = MainUI::Instance();
    EXPECT_EQ(logic->m_curStage, 1);
    EXPECT_EQ(logic->m_curGold, 0);
    EXPECT_EQ(logic->m_curStageFood, 200) << "the bar never shows the construction value 50";
    EXPECT_EQ(logic->muteShake, 0);
    EXPECT_EQ(SoundMusicPlayer::Instance()->muteMusic(), 0);
    EXPECT_EQ(SoundMusicPlayer::Instance()->muteSound(), 0);
    EXPECT_EQ(g.world->Time().targetFrameRate, 60);
    EXPECT_EQ(ui->stageText->text, "Stage 1");
    EXPECT_EQ(ui->goldText->text, "0");
    EXPECT_TRUE(ui->startPanel->ActiveSelf());
    EXPECT_TRUE(ui->goldPanel->ActiveSelf());
    EXPECT_FALSE(ui->runPanel->ActiveSelf());
    // Without music this compares "" with "bgm", a plain failure rather than an exception.
    EXPECT_EQ(g.world->System<AudioSystem>().Music().value_or(""), "bgm");
    EXPECT_GT(MyGameStage::Instance()->roadCount(), 0.0f);
    // Face 3 is the one that belongs to the starting food of 200.
    EXPECT_EQ(ui->lastStatusIdx, 3);
}

TEST(GameFlowTest, StoredProgressAndFlagsAreRestored) {
    test::TempDir dir;
    Store(dir.Path(), {{"curstage", 3}, {"curgold", 250}, {"muteMusic", 1}, {"muteSound", 1}, {"muteShake", 1}});
    test::GameWorld g({}, dir.Path());
    g.Frame();
    EXPECT_EQ(MyGameLogic::Instance()->m_curStage, 3);
    EXPECT_EQ(MainUI::Instance()->goldText->text, "250");
    EXPECT_EQ(MyGameLogic::Instance()->muteShake, 1);
    MainUI* ui = MainUI::Instance();
    // An on toggle means muted, so a stored 1 must show as on.
    EXPECT_TRUE(ui->musicToggle->IsOn());
    EXPECT_TRUE(ui->soundToggle->IsOn());
    EXPECT_TRUE(ui->shakeToggle->IsOn());
    EXPECT_FALSE(g.world->System<AudioSystem>().Music().has_value()) << "muted at start-up: bgm never assigned";
}

TEST(GameFlowTest, StoredStageOutsideTheTableStartsAtStageOne) {
    // Zero, a negative number and one past the end of the table all fall back to stage 1 with a
    // warning.
    for (int stored : {0, -4, 999}) {
        SCOPED_TRACE(stored);
        test::TempDir dir;
        Store(dir.Path(), {{"curstage", stored}});
        LogCapture capture;
        test::GameWorld g({}, dir.Path());
        g.Frame();
        EXPECT_EQ(MyGameLogic::Instance()->m_curStage, 1);
        EXPECT_TRUE(capture.Contains("not in the stage table", LogLevel::Warning));
    }
}

TEST(GameFlowTest, NextStageWrapsAfterTheLastAndEditorModeKeepsTheStage) {
    test::TempDir dir;
    {
        test::GameWorld g({}, dir.Path());
        g.Frame();
        MyGameLogic* logic = MyGameLogic::Instance();
        const int last = MyGameStage::Instance()->stageCount();
        ASSERT_GE(last, 12);
        // Jumps to the last stage by setting the field, so that one step forward shows the wrap
        // without playing through the table.
        logic->m_curStage = last;
        logic->NextStage();
        EXPECT_EQ(logic->m_curStage, 1);
        // Read while the world is still alive, so a save made only on exit would not pass.
        EXPECT_EQ(Stored(dir.Path(), "curstage"), 1) << "stored at once";
        logic->NextStage();
        EXPECT_EQ(Stored(dir.Path(), "curstage"), 2);
    }
    test::TempDir editor;
    Store(editor.Path(), {{"curstage", 5}});
    test::GameWorld g({{"MyGameLogic.editorMode", "true"}, {"MyGameLogic.editorStage", "3"}}, editor.Path());
    g.Frame();
    MyGameLogic* logic = MyGameLogic::Instance();
    EXPECT_EQ(logic->m_curStage, 3) << "the stored stage is ignored";
    logic->NextStage();
    EXPECT_EQ(logic->m_curStage, 3);
    // NextStage stores the stage in editor mode too, so the 5 stored before is replaced by 3.
    EXPECT_EQ(Stored(editor.Path(), "curstage"), 3);
}

TEST(GameFlowTest, FoodIsClampedAndThePurseIsStoredAtOnce) {
    test::GameWorld g;
    g.Frame();
    MyGameLogic* logic = MyGameLogic::Instance();
    struct Case {
        int start, change, expected;
    };
    // 400 + 100 stops at the upper limit of 450, 50 - 80 stops at 0, and 200 + 10 stays within the
    // range and is left alone.
    for (const Case c : {Case{400, 100, 450}, Case{50, -80, 0}, Case{200, 10, 210}}) {
        logic->m_curStageFood = c.start;
        logic->ChangeStageFood(c.change);
        EXPECT_EQ(logic->m_curStageFood, c.expected);
    }
    // The argument is a change and not a new total: 0 + 40 - 15 leaves 25. No frame runs before
    // the checks, so the purse, the store and the label must all be updated within the call.
    logic->UpdateGold(40);
    logic->UpdateGold(-15);
    EXPECT_EQ(logic->m_curGold, 25);
    EXPECT_EQ(Stored(g.data.Path(), "curgold"), 25);
    EXPECT_EQ(MainUI::Instance()->goldText->text, "25");
}

TEST(GameFlowTest, StartButtonShowsTheRunScreenAndStartsTheRunWithAClick) {
    test::GameWorld g;
    g.Frame();
    // Drops the start-up sounds, so that a click found later comes from the button.
    Sounds(g);
    g.Press("startBtn");
    MainUI* ui = MainUI::Instance();
    EXPECT_FALSE(ui->startPanel->ActiveSelf());
    EXPECT_TRUE(ui->runPanel->ActiveSelf());
    EXPECT_TRUE(ui->foodPanel->ActiveSelf());
    EXPECT_TRUE(MyCharacterControl::Instance()->m_bStart);
    EXPECT_EQ(MyGameLogic::Instance()->rebornTime, 1);
    EXPECT_EQ(ui->stageNumber->text, "1");
    EXPECT_TRUE(Contains(Sounds(g), "btnclick"));
}

TEST(GameFlowTest, SettingsTogglesMuteAndAreStoredForTheNextLaunch) {
    test::TempDir dir;
    {
        test::GameWorld g({}, dir.Path());
        g.Frame();
        g.Press("setBtn");
        MainUI* ui = MainUI::Instance();
        ASSERT_TRUE(ui->setPanel->ActiveSelf());
        Sounds(g);
        g.Press("soundToggle");
        EXPECT_EQ(SoundMusicPlayer::Instance()->muteSound(), 1);
        EXPECT_TRUE(Contains(Sounds(g), "btnclick")) << "the click is asked for before the mute applies";
        g.Press("soundToggle");
        EXPECT_FALSE(Contains(Sounds(g), "btnclick")) << "switching sound back on is silent: still muted when asked";
        // Sound is on again after the second press, so this third one mutes it. With the next two
        // presses all three flags end at 1, which the relaunch below relies on.
        g.Press("soundToggle");
        g.Press("musicToggle");
        g.Press("shakeToggle");
        EXPECT_EQ(MyGameLogic::Instance()->muteShake, 1);
        // The last sound press asked for its click before the mute took hold; it is thrown away
        // here, so the next check sees only the panel button.
        Sounds(g);
        // The second press of this button closes the panel.
        g.Press("setBtn");
        EXPECT_TRUE(Sounds(g).empty()) << "no sound while muted";
        EXPECT_FALSE(ui->setPanel->ActiveSelf());
    }  // a clean exit saves what the toggles set
    EXPECT_EQ(Stored(dir.Path(), "muteMusic"), 1);
    EXPECT_EQ(Stored(dir.Path(), "muteSound"), 1);
    EXPECT_EQ(Stored(dir.Path(), "muteShake"), 1);
    // The first world ended with its block, so the singletons now belong to this one and its state
    // can only come from the store.
    test::GameWorld again({}, dir.Path());
    again.Frame();
    EXPECT_TRUE(MainUI::Instance()->musicToggle->IsOn());
    EXPECT_EQ(SoundMusicPlayer::Instance()->muteMusic(), 1);
}

TEST(GameFlowTest, MusicMutedAtStartUpPlaysWhenUnmuted) {
    test::TempDir dir;
    Store(dir.Path(), {{"muteMusic", 1}});
    test::GameWorld g({}, dir.Path());
    g.Frame();
    // Muted at start-up means that no clip was ever assigned, so unmuting has to start the music
    // and not just lift a flag.
    ASSERT_FALSE(g.world->System<AudioSystem>().Music().has_value());
    g.Press("setBtn");
    g.Press("musicToggle");
    EXPECT_EQ(SoundMusicPlayer::Instance()->muteMusic(), 0);
    EXPECT_EQ(g.world->System<AudioSystem>().Music().value_or(""), "bgm");
}

TEST(GameFlowTest, FoodBarWidthAndFaceFollowTheFoodValue) {
    test::GameWorld g;
    g.Frame();
    MainUI* ui = MainUI::Instance();
    struct Case {
        int food;
        bool angry;
        int face;
    };
    // A limit belongs to the lower face: 50 gives 1 and 51 gives 2, 300 gives 4 and 301 gives 5.
    // Angry changes the outcome at the full 450, where it gives 6 instead of 5; at 449 it gives 0.
    const Case cases[] = {{0, false, 0}, {50, false, 1}, {51, false, 2}, {200, false, 3}, {300, false, 4},
                          {301, false, 5}, {450, false, 5}, {450, true, 6}, {449, true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.food);
        EXPECT_EQ(MainUI::StatusIndex(c.food, c.angry), c.face);
    }
    // The field is set directly and nothing redraws by itself here, so UpdateFoodValue has to be
    // called before the bar is read.
    MyGameLogic::Instance()->m_curStageFood = 450;
    ui->UpdateFoodValue();
    EXPECT_FLOAT_EQ(ui->prgSize.x, 168.0f);
    EXPECT_EQ(ui->lastStatusIdx, 5);
    int enabled = 0;
    // Enabled() counts as 0 or 1, so the sum is the number of faces showing.
    for (auto& face : ui->statusImages) enabled += face->Enabled();
    EXPECT_EQ(enabled, 1) << "exactly one face shows";
    EXPECT_TRUE(ui->statusImages[5]->Enabled());
    MyGameLogic::Instance()->m_curStageFood = 200;
    ui->UpdateFoodValue();
    // The width is the food's share of the full bar: 168 * 200 / 450 is about 74.667.
    EXPECT_NEAR(ui->prgSize.x, 74.6667f, 1e-3f);
}

TEST(GameFlowTest, StageGoldPulseDoesNotRestartWhileRunning) {
    test::GameWorld g;
    g.Frame();
    MainUI* ui = MainUI::Instance();
    // UpdateStageGold takes the number from this field, so the field is set first; the argument
    // true asks for the pulse.
    MyGameLogic::Instance()->m_curStageGold = 1;
    ui->UpdateStageGold(true);
    g.Frame();
    MyGameLogic::Instance()->m_curStageGold = 2;
    // Comes one frame into the first pulse. The text must follow, but a second tween on the same
    // label would fight the first over its scale.
    ui->UpdateStageGold(true);
    EXPECT_EQ(ui->stageGoldText->text, "2") << "the number always changes";
    EXPECT_EQ(Tweens(*g.world).TweenCount(ui->stageGoldText->Owner()), 1) << "one pulse at a time";
    g.Seconds(0.2);
    EXPECT_FALSE(ui->m_bStageGoldTween);
    // The scale has to return to exactly 1, or the label would grow a little with each pulse.
    EXPECT_FLOAT_EQ(ui->stageGoldText->GetTransform().LocalScale().x, 1.0f);
}

TEST(GameFlowTest, EmptyRoadShowsNoProgressRatherThanNaN) {
    test::TempDir overlay;
    std::filesystem::create_directories(overlay.Path() / "Configs");
    // A stage with an empty list has no road pieces, so a progress worked out as passed / total
    // would be 0 / 0.
    std::ofstream(overlay.Path() / "Configs" / "stage.json") << R"({"stage_1": ""})";
    test::GameWorld g({}, {}, {overlay.Path().string()});
    g.Seconds(0.5);
    EXPECT_EQ(MyGameStage::Instance()->roadCount(), 0.0f);
    // NaN is equal to nothing, not even itself, so this comparison also fails if the slider was
    // given one.
    EXPECT_EQ(MainUI::Instance()->distanceSlider->Value(), 0.0f);
}

TEST(GameFlowTest, StoredFlagsSetTheTogglesWithoutAClickAndAPlayersChangeClicks) {
    // The sound flag is left out because its toggle acts differently: switching sound back on
    // makes no click.
    for (const char* flag : {"muteMusic", "muteShake"}) {
        SCOPED_TRACE(flag);
        test::TempDir dir;
        Store(dir.Path(), {{flag, 1}});
        test::GameWorld g({}, dir.Path());
        g.Frame();
        MainUI* ui = MainUI::Instance();
        Toggle* toggle = std::string(flag) == "muteMusic" ? ui->musicToggle.Get() : ui->shakeToggle.Get();
        ASSERT_TRUE(toggle->IsOn());
        // Nothing has been taken from the list since the world was built, so this covers the whole
        // launch. Setting a toggle from the store must not count as a player's press.
        EXPECT_FALSE(Contains(Sounds(g), "btnclick")) << "no click at launch";
        g.Press("setBtn");
        Sounds(g);
        g.Press(std::string(flag) == "muteMusic" ? "musicToggle" : "shakeToggle");
        EXPECT_FALSE(toggle->IsOn());
        EXPECT_TRUE(Contains(Sounds(g), "btnclick"));
    }
}

TEST(GameFlowTest, EveryNewBuildOfAStageStartsTheRoadCounterAndTheDistanceBarAgain) {
    struct Case {
        const char* name;
        // The handler is called directly on the MainUI, so both rebuilds can be tried in the
        // middle of a run without first reaching the screen that holds the button.
        void (MainUI::*press)();
        int stage;
    };
    // A restart keeps stage 1 and the next button moves on to 2; in both cases the counter has to
    // start again.
    for (const Case& c : {Case{"restart", &MainUI::OnReStartBtnClick, 1}, Case{"next stage", &MainUI::OnNextBtnClick, 2}}) {
        SCOPED_TRACE(c.name);
        test::GameWorld g;
        g.Frame();
        MyGameLogic* logic = MyGameLogic::Instance();
        MainUI* ui = MainUI::Instance();
        g.Press("startBtn");
        // Runs until the first road piece is passed, but gives up after 600 frames, 10 s of game
        // time, so a stuck runner fails the check below instead of hanging the test.
        for (int i = 0; i < 600 && logic->m_curRoadTrigger < 1; ++i) g.Frame();
        ASSERT_GE(logic->m_curRoadTrigger, 1) << "the runner passed a piece";
        g.Seconds(0.3);
        // The bar must have left 0 first, or finding it at 0 after the rebuild would prove
        // nothing.
        ASSERT_GT(ui->distanceSlider->Value(), 0.0f);
        (ui->*c.press)();
        EXPECT_EQ(logic->m_curStage, c.stage);
        EXPECT_EQ(logic->m_curRoadTrigger, 0);
        // Letting time pass shows that the bar stays at 0; a leftover counter or a bar still
        // moving to its old target would show up here.
        g.Seconds(0.3);
        EXPECT_EQ(ui->distanceSlider->Value(), 0.0f);
    }
}

TEST(GameFlowTest, ThePurseAndTheStageGoldPulseOnceAtATimeAndSettleBack) {
    struct Case {
        const char* name;
        // Pointers to members let one test body check both labels, each with its own text and its
        // own flag for a running pulse.
        Ref<Text> MainUI::*text;
        bool MainUI::*pulsing;
        void (*add)(MyGameLogic&, MainUI&);
        float up;  // seconds to the peak of 1.2
    };
    const Case cases[] = {
        {"purse", &MainUI::goldText, &MainUI::m_bGoldTween, [](MyGameLogic& l, MainUI&) { l.UpdateGold(5); }, 0.1f},
        {"stage gold", &MainUI::stageGoldText, &MainUI::m_bStageGoldTween,
         [](MyGameLogic& l, MainUI& ui) {
             // UpdateStageGold only shows the number, so the field is raised by hand here, whereas
             // UpdateGold in the case above changes the purse and shows it in one call.
             l.m_curStageGold += 5;
             ui.UpdateStageGold(true);
         },
         0.05f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::GameWorld g;
        g.Frame();
        MyGameLogic* logic = MyGameLogic::Instance();
        MainUI* ui = MainUI::Instance();
        Text& text = *(ui->*c.text);
        c.add(*logic, *ui);
        EXPECT_EQ(text.text, "5") << "the number changes at once";
        EXPECT_TRUE(ui->*c.pulsing);
        // Stops at the peak, so the next add arrives while the pulse is still running.
        g.Seconds(c.up);
        EXPECT_NEAR(text.GetTransform().LocalScale().x, 1.2f, 0.02f) << "at the top of the pulse";
        // The number goes from 5 to 10 at once, yet the tween count must stay at one: the running
        // pulse is kept and no other is put on top.
        c.add(*logic, *ui);
        EXPECT_EQ(text.text, "10");
        EXPECT_EQ(Tweens(*g.world).TweenCount(text.Owner()), 1) << "one pulse at a time";
        // Long enough for the way back down in both cases; had the second add queued or restarted
        // a pulse, the flag, the scale or the tween count would give it away.
        g.Seconds(0.2);
        EXPECT_FALSE(ui->*c.pulsing);
        EXPECT_FLOAT_EQ(text.GetTransform().LocalScale().x, 1.0f);
        EXPECT_EQ(Tweens(*g.world).TweenCount(text.Owner()), 0);
    }
}

TEST(GameFlowTest, MusicPlaysAtHalfVolumeAndTheTogglesMuteWhatIsAlreadyPlaying) {
    test::GameWorld g;
    g.Frame();
    HeadlessAudioBackend* audio = g.world->System<AudioSystem>().Headless();
    // Fatal, because the voices below are read through this pointer.
    ASSERT_NE(audio, nullptr);
    // The newest live voice of a clip, as the backend has it now.
    auto voice = [&](const std::string& clip) -> std::optional<HeadlessAudioBackend::VoiceInfo> {
        // Later matches overwrite earlier ones, so the last in the backend's list is returned. The
        // result is a copy of the voice at that moment and has to be asked for again after each
        // press.
        std::optional<HeadlessAudioBackend::VoiceInfo> found;
        for (VoiceId id : audio->LiveVoices())
            if (auto v = audio->Voice(id); v && v->params.clip && v->params.clip->name == clip) found = v;
        return found;
    };
    auto bgm = voice("bgm");
    ASSERT_TRUE(bgm.has_value());
    EXPECT_FLOAT_EQ(bgm->params.volume, 0.5f);
    EXPECT_TRUE(bgm->params.loop);
    EXPECT_FALSE(bgm->params.mute);

    g.Press("setBtn");
    g.Press("musicToggle");
    bgm = voice("bgm");
    ASSERT_TRUE(bgm.has_value()) << "muting never stops the music";
    // Muting sets a flag on the voice and leaves it playing, so the music carries on from where it
    // has got to when the flag is lifted.
    EXPECT_EQ(bgm->state, VoiceState::Playing);
    EXPECT_TRUE(bgm->params.mute);
    g.Press("musicToggle");
    ASSERT_TRUE((bgm = voice("bgm")).has_value());
    EXPECT_FALSE(bgm->params.mute);
    // The volume must still be 0.5, which shows that the mute does not work by turning the volume
    // down.
    EXPECT_FLOAT_EQ(bgm->params.volume, 0.5f);

    // The sound toggle's own click is asked for before the mute, so it is playing when the mute comes.
    g.Press("soundToggle");
    auto click = voice("btnclick");
    ASSERT_TRUE(click.has_value());
    // The mute must reach voices that are already playing, not only sounds asked for later.
    EXPECT_TRUE(click->params.mute);
    EXPECT_FALSE(voice("bgm")->params.mute) << "the music keeps its own flag";
}
