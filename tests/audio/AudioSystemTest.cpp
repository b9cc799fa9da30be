// The audio system: dump sections "sounds" and "music", the play record, and handing voices to a backend.
#include "TestWorld.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/HeadlessAudioBackend.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mp {
namespace {

using Json = nlohmann::json;
using ::testing::_;
using ::testing::AllOf;
using ::testing::Field;
using ::testing::NiceMock;

// Checks what the audio system reports about playback and how it drives a backend. Sources start
// clips and one-shots; the system's "sounds" and "music" dump sections and the headless backend's
// play record are then read back. Reading "sounds" uses it up, so the order of reads matters
// within a test. One test swaps in a mock backend to see the calls a source causes, and the last
// one floods both logs to check their limits.
constexpr float kDt = 0.125f;

// Only path, name and length are set; these tests need no sample format.
std::shared_ptr<AudioClip> ClipOf(const std::string& path, double length) {
    auto clip = std::make_shared<AudioClip>();
    clip->path = path;
    clip->name = path.substr(path.find_last_of('/') + 1);
    clip->length = length;
    return clip;
}

// The two sources of the game's sound player.
class AudioDumpTest : public ::testing::Test {
protected:
    AudioDumpTest() {
        SceneObject* player = tw.world.CreateObject("SoundMusicPlayer");
        sounds = player->AddComponent<AudioSource>();
        music = player->AddComponent<AudioSource>();
        music->SetLoop(true);
        music->SetVolume(0.5f);
    }
    // Runs the section's callback on every call. For "sounds" this also clears the list, so two
    // calls in a row give different answers.
    Json Section(const std::string& name) { return tw.world.DumpSections().at(name)(); }

    test::TestWorld tw;
    AudioSource* sounds;
    AudioSource* music;
    std::shared_ptr<AudioClip> gold = ClipOf("Audios/Sounds/gold", 0.5);
    std::shared_ptr<AudioClip> food = ClipOf("Audios/Sounds/food", 0.5);
    std::shared_ptr<AudioClip> bgm = ClipOf("Audios/Musics/bgm", 2.0);
};

TEST_F(AudioDumpTest, SoundsListsOneShotsSinceTheLastReadAndReadingEmptiesIt) {
    sounds->PlayOneShot(gold);
    tw.Frames(1, kDt);
    sounds->PlayOneShot(food);
    sounds->PlayOneShot(gold);
    EXPECT_EQ(Section("sounds"), Json::parse(R"(["gold", "food", "gold"])"));
    EXPECT_EQ(Section("sounds"), Json::array()) << "a dump line holds only what came after the one before";
    sounds->PlayOneShot(food);
    EXPECT_EQ(Section("sounds"), Json::parse(R"(["food"])"));
}

TEST_F(AudioDumpTest, SoundsListsAlsoOneShotsThatAlreadyEnded) {
    sounds->PlayOneShot(gold);
    // 1.25 s is well past gold's 0.5 s, so the list must come from what was started, not from live
    // voices.
    tw.Frames(10, kDt);
    EXPECT_EQ(Section("sounds"), Json::parse(R"(["gold"])"));
}

TEST_F(AudioDumpTest, MusicNamesTheLoopingClipPlaying) {
    EXPECT_TRUE(Section("music").is_null()) << "nothing assigned yet";
    music->SetClip(bgm);
    music->Play();
    EXPECT_EQ(Section("music"), "bgm");
    // 40 frames are 5 s, two and a half passes of the 2 s clip.
    tw.Frames(40, kDt);
    EXPECT_EQ(Section("music"), "bgm") << "still there after several loops";
    EXPECT_EQ(Section("sounds"), Json::array()) << "music is not a sound";
    music->SetMute(true);
    EXPECT_EQ(Section("music"), "bgm") << "muted music keeps playing";
    music->Pause();
    EXPECT_TRUE(Section("music").is_null());
    // Resumed first, so the null that follows comes from Stop and not from the pause.
    music->UnPause();
    music->Stop();
    EXPECT_TRUE(Section("music").is_null());
}

// The loop flag decides the section: this source does not loop, so its clip is listed among the
// sounds although it was started with Play.
TEST_F(AudioDumpTest, AClipPlayedOnceOnASourceIsASoundNotMusic) {
    sounds->SetClip(food);
    sounds->Play();
    EXPECT_TRUE(Section("music").is_null());
    EXPECT_EQ(Section("sounds"), Json::parse(R"(["food"])"));
}

TEST_F(AudioDumpTest, ThePlayRecordSaysWhatWhenAndFromWhere) {
    auto* backend = tw.world.System<AudioSystem>().Headless();
    ASSERT_NE(backend, nullptr);
    music->SetClip(bgm);
    music->Play();
    // Three frames put the one-shot at 0.375 s in the record, while the music keeps its start time
    // of 0.
    tw.Frames(3, kDt);
    sounds->PlayOneShot(gold, 0.5f);
    const auto& plays = backend->Plays();
    ASSERT_EQ(plays.size(), 2u);
    EXPECT_EQ(plays[0].clip, "Audios/Musics/bgm");
    EXPECT_DOUBLE_EQ(plays[0].time, 0);
    EXPECT_TRUE(plays[0].loop);
    EXPECT_FALSE(plays[0].oneShot);
    EXPECT_FLOAT_EQ(plays[0].volume, 0.5f);
    EXPECT_EQ(plays[1].clip, "Audios/Sounds/gold");
    EXPECT_EQ(plays[1].source, "/SoundMusicPlayer");
    EXPECT_DOUBLE_EQ(plays[1].time, 0.375);
    EXPECT_TRUE(plays[1].oneShot);
    EXPECT_FALSE(plays[1].loop);
}

// Stands in for a real backend so that a test can check which calls arrive and with which voice
// id.
class MockBackend : public AudioBackend {
public:
    MOCK_METHOD(void, Start, (VoiceId, const VoiceParams&), (override));
    MOCK_METHOD(void, Stop, (VoiceId), (override));
    MOCK_METHOD(void, SetPaused, (VoiceId, bool), (override));
    MOCK_METHOD(void, SetVolume, (VoiceId, float), (override));
    MOCK_METHOD(void, SetMute, (VoiceId, bool), (override));
    MOCK_METHOD(void, SetPitch, (VoiceId, float), (override));
    MOCK_METHOD(void, SetLoop, (VoiceId, bool), (override));
    MOCK_METHOD(void, Seek, (VoiceId, double), (override));
    MOCK_METHOD(VoiceState, State, (VoiceId), (const, override));
    MOCK_METHOD(double, Position, (VoiceId), (const, override));
    MOCK_METHOD(void, Update, (), (override));
};

TEST_F(AudioDumpTest, AnotherBackendGetsTheVoicesAndTheMuteAtOnce) {
    sounds->PlayOneShot(gold);  // on the headless backend, which the swap ends
    auto mock = std::make_unique<NiceMock<MockBackend>>();
    // Keeps a way to reach the mock after its ownership moves to the audio system below.
    MockBackend& backend = *mock;
    VoiceId started = 0;
    // Reads started by reference, so a voice counts as playing only once Start has recorded its
    // id. Without this the system would be told nothing useful about the music's state.
    ON_CALL(backend, State(_)).WillByDefault([&](VoiceId id) { return id == started ? VoiceState::Playing : VoiceState::Stopped; });
    // Allows stops of any voice. The Stop(started) expectation set later is newer, so it is
    // matched first and demands exactly one call.
    EXPECT_CALL(backend, Stop(_)).Times(::testing::AnyNumber());
    EXPECT_CALL(backend, Start(_, AllOf(Field(&VoiceParams::loop, true), Field(&VoiceParams::stream, true),
                                        Field(&VoiceParams::volume, 0.5f), Field(&VoiceParams::source, "/SoundMusicPlayer"))))
        .WillOnce([&](VoiceId id, const VoiceParams&) { started = id; });
    tw.world.System<AudioSystem>().SetBackend(std::move(mock));
    EXPECT_EQ(tw.world.System<AudioSystem>().Headless(), nullptr);
    EXPECT_EQ(sounds->OneShotCount(), 0u) << "what the old backend played is gone";

    music->SetClip(bgm);
    music->Play();
    ASSERT_NE(started, 0u);
    // The first one-shot already took an id on the headless backend. Numbering that began again at
    // 1 for the new backend would fail here.
    EXPECT_GT(started, 1u) << "ids are never reused across backends";
    // Set just before the call, with no frame stepped before the checks, so the mute must be
    // passed on directly.
    EXPECT_CALL(backend, SetMute(started, true));
    music->SetMute(true);
    EXPECT_EQ(Section("music"), "bgm");
    EXPECT_CALL(backend, Stop(started));
    music->Stop();
}

TEST(AudioSystemTest, SectionsExistOnceTheSystemDoes) {
    test::TestWorld tw;
    // Looking up the sections does not create the system; the System call below does, and an empty
    // system already answers both.
    EXPECT_EQ(tw.world.DumpSections().count("sounds"), 0u);
    tw.world.System<AudioSystem>();
    EXPECT_EQ(tw.world.DumpSections().at("sounds")(), Json::array());
    EXPECT_TRUE(tw.world.DumpSections().at("music")().is_null());
}

TEST_F(AudioDumpTest, LongPlayKeepsTheLogsBounded) {
    // Hours of one-shots with nobody reading: both logs keep only the latest plays, the newest last.
    auto& audio = tw.world.System<AudioSystem>();
    auto* backend = audio.Headless();
    ASSERT_NE(backend, nullptr);
    // The last index, 4999, is odd, so the newest play is gold. No frame is stepped, so the limits
    // must hold as plays are added, without help from an update.
    for (int i = 0; i < 5000; ++i) sounds->PlayOneShot(i % 2 ? gold : bgm, 0.5f);
    EXPECT_EQ(backend->Plays().size(), HeadlessAudioBackend::kPlayLogLimit);
    EXPECT_EQ(backend->Plays().back().clip, "Audios/Sounds/gold");
    const auto names = audio.TakeSounds();
    EXPECT_LE(names.size(), AudioSystem::kSoundsLimit);
    // The play record must be exactly at its limit, but this list may hold anything from half its
    // limit up, which leaves room for dropping old names in blocks.
    EXPECT_GE(names.size(), AudioSystem::kSoundsLimit / 2);
    EXPECT_EQ(names.back(), "gold");
    // TakeSounds emptied the list, so one new play must come back alone, even after old names were
    // dropped.
    sounds->PlayOneShot(gold, 0.5f);
    EXPECT_EQ(audio.TakeSounds(), std::vector<std::string>{"gold"}) << "a dump still sees what came since the last";
}

} // namespace
} // namespace mp
