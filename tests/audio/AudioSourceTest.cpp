// Audio sources on the headless backend: play, loop, restart, mute and volume at once, one-shots, pause.
#include "TestWorld.h"

#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/HeadlessAudioBackend.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace mp {
namespace {

// Checks how an AudioSource turns calls such as play, mute and pause into voices on the headless
// backend. Each fixture test drives one source, steps the world by fixed frames and compares what
// the source reports with the voices the backend holds. Mute and volume are checked before another
// frame runs, because they must reach live voices at once. The last test starts from a scene tree
// and a clip file on disk instead. The step is 0.125 s, a power of two, so sums of frames are
// exact and can be compared as doubles.
constexpr float kDt = 0.125f;

// Fills in a clip by hand, without a file. The name is what follows the last slash; with no slash,
// npos + 1 wraps to 0 and the whole path becomes the name. A length of 0.5 s gives 4000 frames.
std::shared_ptr<AudioClip> ClipOf(const std::string& path, double length) {
    auto clip = std::make_shared<AudioClip>();
    clip->path = path;
    clip->name = path.substr(path.find_last_of('/') + 1);
    clip->channels = 1;
    clip->sampleRate = 8000;
    clip->frames = static_cast<uint64_t>(length * 8000);
    clip->length = length;
    return clip;
}

// The raw pointers are borrowed from the world in tw and set in the constructor body, once tw
// exists. After a test destroys the player, neither player nor source may be used again.
class AudioSourceTest : public ::testing::Test {
protected:
    AudioSourceTest() {
        player = tw.world.CreateObject("Player");
        source = player->AddComponent<AudioSource>();
        backend = tw.world.System<AudioSystem>().Headless();
    }
    void Frames(int n) { tw.Frames(n, kDt); }
    // EXPECT is used because ASSERT needs a function that returns void. With no live voice a
    // default VoiceInfo comes back, so the test fails without reading the front of an empty list.
    HeadlessAudioBackend::VoiceInfo Only() {
        const auto live = backend->LiveVoices();
        EXPECT_EQ(live.size(), 1u);
        return live.empty() ? HeadlessAudioBackend::VoiceInfo{} : *backend->Voice(live.front());
    }

    test::TestWorld tw;
    SceneObject* player;
    AudioSource* source;
    HeadlessAudioBackend* backend;
    std::shared_ptr<AudioClip> fail = ClipOf("Audios/Sounds/fail", 1.0);
    std::shared_ptr<AudioClip> gold = ClipOf("Audios/Sounds/gold", 0.5);
    std::shared_ptr<AudioClip> bgm = ClipOf("Audios/Musics/bgm", 1.0);
};

TEST_F(AudioSourceTest, AClipPlaysForItsLengthThenEnds) {
    ASSERT_NE(backend, nullptr) << "a world starts with the headless backend";
    source->SetClip(fail);
    source->Play();
    EXPECT_TRUE(source->IsPlaying());
    Frames(4);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_DOUBLE_EQ(source->Time(), 0.5);
    // Seven frames make 0.875 s, the last step inside the clip. The eighth lands exactly on 1.0 s,
    // and reaching the length already counts as the end.
    Frames(3);
    EXPECT_TRUE(source->IsPlaying()) << "0.875 of 1 s";
    Frames(1);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->Time(), 0);
    EXPECT_TRUE(backend->LiveVoices().empty());
}

TEST_F(AudioSourceTest, ALoopKeepsPlayingAndWraps) {
    source->SetClip(bgm);
    source->SetLoop(true);
    source->Play();
    // Ten frames are 1.25 s, so the 1 s loop stands at 0.25 in its second pass. Five more bring it
    // to 0.875, and the sixth to the end, where it must no longer wrap.
    Frames(10);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_DOUBLE_EQ(source->Time(), 0.25);
    source->SetLoop(false);
    Frames(5);
    EXPECT_TRUE(source->IsPlaying()) << "a loop let go of finishes the pass it is in";
    Frames(1);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, PlayRestartsFromTheBeginning) {
    source->SetClip(fail);
    source->Play();
    Frames(6);
    source->Play();
    EXPECT_EQ(source->Time(), 0);
    // 0.75 s ran before the restart and 0.75 s runs after it. A position carried over would be at
    // 1.5 s, past the end.
    Frames(6);
    EXPECT_TRUE(source->IsPlaying()) << "the restart counts its own length";
    EXPECT_EQ(backend->LiveVoices().size(), 1u) << "the first voice was stopped, not left running";
}

TEST_F(AudioSourceTest, MuteActsAtOnceOnWhatIsPlayingAndKeepsItRunning) {
    source->SetClip(bgm);
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(gold);
    Frames(1);
    source->SetMute(true);
    for (VoiceId id : backend->LiveVoices()) EXPECT_TRUE(backend->Voice(id)->params.mute) << "before any further frame";
    EXPECT_TRUE(source->IsPlaying()) << "muting does not stop the clip";
    Frames(2);
    EXPECT_DOUBLE_EQ(source->Time(), 0.375) << "nor rewind it";
    // Started while muted, so the unmute has three voices to reach: the clip, this one-shot and
    // the first one, which is 0.375 s into its 0.5 s.
    source->PlayOneShot(gold);
    source->SetMute(false);
    for (VoiceId id : backend->LiveVoices()) EXPECT_FALSE(backend->Voice(id)->params.mute);
    EXPECT_DOUBLE_EQ(source->Time(), 0.375) << "unmuted, it is heard again where it is";
}

TEST_F(AudioSourceTest, VolumeActsAtOnceAndScalesOneShots) {
    source->SetVolume(0.5f);
    source->SetClip(bgm);
    source->Play();
    source->PlayOneShot(gold, 0.5f);
    // The indexes below rely on the clip being listed before the one-shot started after it. A
    // one-shot's volume is its own scale times the source's: 0.5 * 0.5 = 0.25, then 1 * 0.5 = 0.5.
    // The scale has to outlive the start, or the later change could not be worked out.
    const auto live = backend->LiveVoices();
    ASSERT_EQ(live.size(), 2u);
    EXPECT_FLOAT_EQ(backend->Voice(live[0])->params.volume, 0.5f);
    EXPECT_FLOAT_EQ(backend->Voice(live[1])->params.volume, 0.25f);
    source->SetVolume(1);
    EXPECT_FLOAT_EQ(backend->Voice(live[0])->params.volume, 1);
    EXPECT_FLOAT_EQ(backend->Voice(live[1])->params.volume, 0.5f);
    source->SetVolume(3);
    EXPECT_FLOAT_EQ(source->Volume(), 1) << "volume stays within 0..1";
}

TEST_F(AudioSourceTest, OneShotsOverlapEachOtherAndTheClip) {
    source->SetClip(bgm);
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(gold);
    Frames(1);
    source->PlayOneShot(gold);
    Frames(1);
    source->PlayOneShot(fail);
    EXPECT_EQ(source->OneShotCount(), 3u) << "none cut off another";
    EXPECT_EQ(backend->LiveVoices().size(), 4u);
    // Time is now 0.5 s: the second gold is at 0.375 of 0.5 and fail at 0.25 of 1, so both go on.
    Frames(2);
    EXPECT_EQ(source->OneShotCount(), 2u) << "the first gold (0.5 s) is over";
    EXPECT_TRUE(source->IsPlaying());
    // Stop ends the one-shots together with the clip.
    source->Stop();
    EXPECT_EQ(source->OneShotCount(), 0u);
    EXPECT_TRUE(backend->LiveVoices().empty());
}

TEST_F(AudioSourceTest, OneShotsDoNotMakeTheSourcePlaying) {
    source->PlayOneShot(gold);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->OneShotCount(), 1u);
    source->PlayOneShot(nullptr);
    EXPECT_EQ(source->OneShotCount(), 1u);
}

TEST_F(AudioSourceTest, PauseHoldsThePlaceAndUnPauseGoesOn) {
    source->SetClip(fail);
    source->Play();
    Frames(2);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    // 2.5 s pass here, longer than the whole clip, so a pause that leaked time would show. After
    // resuming, five frames reach 0.875 and the sixth 1.0.
    Frames(20);
    EXPECT_DOUBLE_EQ(source->Time(), 0.25);
    source->UnPause();
    EXPECT_TRUE(source->IsPlaying());
    Frames(5);
    EXPECT_TRUE(source->IsPlaying());
    Frames(1);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, PitchChangesHowFastTheClipRuns) {
    source->SetClip(fail);
    source->SetPitch(2);
    source->Play();
    // Each frame advances the clip by 0.125 * 2 = 0.25 s, so the fourth one ends it.
    Frames(3);
    EXPECT_DOUBLE_EQ(source->Time(), 0.75);
    Frames(1);
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourceTest, AudioRunsOnRealTimeNotTheScaledClock) {
    tw.world.Time().timeScale = 0.15f;
    source->SetClip(fail);
    source->Play();
    // On the scaled clock these four frames would come to only 0.075 s.
    Frames(4);
    EXPECT_DOUBLE_EQ(source->Time(), 0.5);
}

TEST_F(AudioSourceTest, ANewClipStopsTheOldOne) {
    source->SetClip(fail);
    source->Play();
    source->SetClip(gold);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(backend->LiveVoices().empty());
    source->Play();
    EXPECT_EQ(Only().params.clip, gold);
}

TEST_F(AudioSourceTest, DisabledOrDestroyedSourcesGoSilent) {
    source->SetClip(bgm);
    source->SetLoop(true);
    source->Play();
    source->PlayOneShot(gold);
    source->SetEnabled(false);
    EXPECT_TRUE(backend->LiveVoices().empty());
    // Calls made while disabled are dropped, not queued: after enabling, only the new Play gives a
    // voice.
    source->Play();
    source->PlayOneShot(gold);
    EXPECT_TRUE(backend->LiveVoices().empty()) << "a disabled source plays nothing";
    source->SetEnabled(true);
    source->Play();
    EXPECT_EQ(backend->LiveVoices().size(), 1u);
    tw.world.DestroyNow(player);
    EXPECT_TRUE(backend->LiveVoices().empty());
}

TEST(AudioSourceSceneTest, PlayOnAwakeStartsTheClipWhenTheObjectWakes) {
    test::TempDir root;
    std::filesystem::create_directories(root.Path() / "Audios/Musics");
    {
        // 0.25 s of silence, 8 kHz mono.
        std::vector<uint8_t> wav = {'R', 'I', 'F', 'F', 0xC4, 0x0F, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                                    1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 0xA0, 0x0F, 0, 0};
        // 4000 bytes hold 2000 samples of two bytes, which at 8 kHz is the 0.25 s expected of the
        // loaded clip.
        wav.resize(wav.size() + 4000, 0);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the world looks for it.
        std::ofstream(root.Path() / "Audios/Musics/bgm.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
    }
    test::TestWorld tw(root.Path());
    // The root leaves playOnAwake out and is expected to start, so the default is on; only the
    // child turns it off.
    const auto tree = nlohmann::json::parse(R"({"name": "Music", "children": [{"name": "Quiet",
        "components": [{"type": "AudioSource", "clip": "Audios/Musics/bgm", "playOnAwake": false}]}],
        "components": [{"type": "AudioSource", "clip": "Audios/Musics/bgm", "loop": true, "volume": 0.5}]})");
    SceneObject* music = SceneLoader::BuildTree(tw.world, tree, "music.json", nullptr);
    tw.world.Awaken(music);
    auto* source = music->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(source->Loop());
    EXPECT_FLOAT_EQ(source->Volume(), 0.5f);
    ASSERT_TRUE(source->Clip());
    EXPECT_DOUBLE_EQ(source->Clip()->length, 0.25);
    EXPECT_FALSE(music->Find("Quiet")->GetComponent<AudioSource>()->IsPlaying());
    auto* backend = tw.world.System<AudioSystem>().Headless();
    // A single play in the record shows that the child never started, not merely that it is silent
    // now.
    ASSERT_EQ(backend->Plays().size(), 1u);
    EXPECT_EQ(backend->Plays()[0].clip, "Audios/Musics/bgm");
    EXPECT_EQ(backend->Plays()[0].source, "/Music");
    EXPECT_TRUE(backend->Plays()[0].loop);
    EXPECT_FALSE(backend->Plays()[0].oneShot);
}

} // namespace
} // namespace mp
