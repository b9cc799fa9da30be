// The desktop services without a window: pointer events to the primary pointer, mixer voices behind the
// audio backend (on SDL's silent "dummy" driver), and haptics without a device.
#include "TestWorld.h"

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/services/Haptics.h"

#include <gtest/gtest.h>

#ifdef MP_HAVE_SDL
#include "platform/sdl/PointerInput.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlHaptics.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#endif

using namespace mp;

#ifdef MP_HAVE_SDL
namespace {

// Feeds hand-made SDL events, mixer voices and a haptic impact to the desktop services and checks
// the state they leave behind. Pointer tests follow the frame cycle: BeginFrame first, then the
// events of that frame applied to one Pointer that lives across frames. Audio tests start voices
// by id on a backend whose clock is a plain variable, then ask SDL_mixer itself what the channel
// or music stream is doing. Time moves only when a test sets that variable, so no test waits for
// sound to play.
SDL_Event Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x, e.motion.y = y, e.motion.which = which;
    } else {
        e.button.x = x, e.button.y = y, e.button.which = which, e.button.button = SDL_BUTTON_LEFT;
    }
    return e;
}

// SDL gives touch positions as fractions of the window from its top left, not in window units as
// for the mouse. The default id makes successive calls the same finger.
SDL_Event Finger(Uint32 type, float x, float y, SDL_FingerID id = 1) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.x = x, e.tfinger.y = y, e.tfinger.fingerId = id;
    return e;
}

// A window of 540 x 960 units drawn at twice the pixels, as on a high-density screen.
constexpr Vec2 kWindow{540, 960}, kDrawable{1080, 1920};

TEST(PointerInputTest, MouseButtonsAndMotionDriveThePointerInPixelsFromTheBottomLeft) {
    PointerInput input;
    Pointer p;
    input.BeginFrame(p);
    ASSERT_TRUE(input.Apply(Mouse(SDL_MOUSEBUTTONDOWN, 10, 20), p, kWindow, kDrawable));
    EXPECT_TRUE(p.down && p.held && !p.up);
    // Window units double to pixels and y turns over: (10, 20) becomes (20, 40) from the top, so
    // 1920 - 40 from the bottom.
    EXPECT_EQ(p.position, Vec2(20, 1920 - 40));

    // Clears the down and up marks of the frame before but leaves held and the position, as the
    // button is still pressed.
    input.BeginFrame(p);
    EXPECT_FALSE(p.down) << "went down last frame only";
    input.Apply(Mouse(SDL_MOUSEMOTION, 270, 480), p, kWindow, kDrawable);
    EXPECT_TRUE(p.held);
    EXPECT_EQ(p.position, Vec2(540, 960));

    input.BeginFrame(p);
    input.Apply(Mouse(SDL_MOUSEBUTTONUP, 540, 0), p, kWindow, kDrawable);
    EXPECT_TRUE(p.up && !p.held);
    // y = 0 is the top edge of the window, so the pointer ends at the full drawable height.
    EXPECT_EQ(p.position, Vec2(1080, 1920));
}

TEST(PointerInputTest, AClickWithinOneFrameIsBothDownAndUp) {
    PointerInput input;
    Pointer p;
    input.BeginFrame(p);
    input.Apply(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100), p, kWindow, kDrawable);
    // No BeginFrame in between, so the release must not wipe out the press: a quick click would
    // otherwise be lost to code that looks once a frame.
    input.Apply(Mouse(SDL_MOUSEBUTTONUP, 100, 100), p, kWindow, kDrawable);
    EXPECT_TRUE(p.down && p.up && !p.held);
}

TEST(PointerInputTest, TheFirstFingerIsThePointerAndSdlsMouseCopiesOfTouchesAreIgnored) {
    PointerInput input;
    Pointer p;
    input.BeginFrame(p);
    ASSERT_TRUE(input.Apply(Finger(SDL_FINGERDOWN, 0.25f, 0.75f), p, kWindow, kDrawable));
    EXPECT_TRUE(p.down && p.held);
    // 0.25 * 1080 = 270 across, and (1 - 0.75) * 1920 = 480 up from the bottom.
    EXPECT_EQ(p.position, Vec2(270, 480));
    // SDL can send a touch a second time as a mouse event with this id. Taking both would move the
    // pointer twice for one touch, so Apply reports the copy as not used.
    EXPECT_FALSE(input.Apply(Mouse(SDL_MOUSEBUTTONDOWN, 1, 1, SDL_TOUCH_MOUSEID), p, kWindow, kDrawable));
    EXPECT_FALSE(input.Apply(Finger(SDL_FINGERDOWN, 0.9f, 0.9f, 2), p, kWindow, kDrawable)) << "a second finger";
    EXPECT_FALSE(input.Apply(Finger(SDL_FINGERMOTION, 0.9f, 0.9f, 2), p, kWindow, kDrawable));
    // Neither the mouse copy nor the second finger may have moved the pointer.
    EXPECT_EQ(p.position, Vec2(270, 480));

    input.BeginFrame(p);
    input.Apply(Finger(SDL_FINGERMOTION, 0.5f, 0.5f), p, kWindow, kDrawable);
    EXPECT_EQ(p.position, Vec2(540, 960));
    input.Apply(Finger(SDL_FINGERUP, 0.5f, 0.5f), p, kWindow, kDrawable);
    EXPECT_TRUE(p.up && !p.held);
}

// Half a second of a 440 Hz tone as 16-bit mono PCM.
std::filesystem::path WriteTone(const std::filesystem::path& file) {
    // 11025 frames at 22050 a second are exactly 0.5 s. The clock tests below rely on that length.
    const int rate = 22050, frames = rate / 2;
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size counts everything after its own 8 bytes: 36 bytes of header plus 2 per frame,
    // 36 + 22050 = 22086. The format block says PCM, one channel, the rate, bytes per second, 2
    // bytes per frame and 16 bits.
    out.write("RIFF", 4), u32(36 + frames * 2), out.write("WAVEfmt ", 8), u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2),
        u16(16), out.write("data", 4), u32(frames * 2);
    for (int i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 2 * 3.14159265 * 440 / rate))));
    return file;
}

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before the device opens, as SDL picks its driver when audio starts up. The 1
        // overrides a driver already set in the environment.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        device = SdlAudioDevice::Open();
        if (!device) GTEST_SKIP() << "SDL's dummy audio driver does not open";
        clip = AudioClip::LoadFromFile(WriteTone(files.Path() / "tone.wav"), "Test/tone");
        ASSERT_TRUE(clip);
        // The backend gets a bare pointer to the device and reads the time from the fixture
        // through the lambda, so both must outlive it.
        backend = std::make_unique<SdlAudioBackend>(device.get(), [this] { return now; });
    }
    void TearDown() override {
        // The backend goes first because it still points at the device.
        backend.reset();
        device.reset();
    }
    VoiceParams Params(bool oneShot, bool loop) {
        VoiceParams p;
        p.clip = clip;
        p.oneShot = oneShot;
        p.loop = loop;
        // Only a looping clip that is not a one-shot asks for the music stream. Params(false,
        // false) is a clip played once on a channel.
        p.stream = loop && !oneShot;
        // Half volume reads back from the mixer as MIX_MAX_VOLUME / 2, which differs from both
        // full and muted.
        p.volume = 0.5f;
        return p;
    }

    test::TempDir files;
    // The clock the backend reads, in seconds.
    double now = 0;
    std::unique_ptr<SdlAudioDevice> device;
    std::shared_ptr<AudioClip> clip;
    std::unique_ptr<SdlAudioBackend> backend;
};

TEST_F(SdlAudioTest, OneShotsOverlapOnChannelsOfTheirOwn) {
    for (VoiceId id = 1; id <= 3; ++id) backend->Start(id, Params(true, false));
    std::set<int> channels;
    for (VoiceId id = 1; id <= 3; ++id) {
        const int ch = backend->ChannelOf(id);
        ASSERT_GE(ch, 0);
        EXPECT_TRUE(Mix_Playing(ch));
        // A volume of -1 only asks SDL_mixer for the current value and changes nothing.
        EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 2);
        channels.insert(ch);
    }
    EXPECT_EQ(channels.size(), 3u);
}

TEST_F(SdlAudioTest, ASourcesLoopingClipPlaysOnTheMusicStreamAndASecondOneOnAChannel) {
    backend->Start(1, Params(false, true));
    // ChannelOf answers 0 or more for a mixer channel, -2 for the music stream and -1 for a voice
    // that has neither.
    EXPECT_EQ(backend->ChannelOf(1), -2);
    EXPECT_TRUE(Mix_PlayingMusic());
    // SDL_mixer has a single music stream, so the second looping clip has to fall back to a
    // channel.
    backend->Start(2, Params(false, true));
    EXPECT_GE(backend->ChannelOf(2), 0);
    backend->Stop(1);
    EXPECT_FALSE(Mix_PlayingMusic());
}

TEST_F(SdlAudioTest, MuteSilencesAtOnceAndKeepsTheVoiceRunning) {
    backend->Start(1, Params(true, false));
    backend->Start(2, Params(false, true));
    const int ch = backend->ChannelOf(1);
    ASSERT_GE(ch, 0);
    backend->SetMute(1, true);
    backend->SetMute(2, true);
    // Muting turns the volume down to 0 and does not halt or pause, so the voice keeps its place
    // and unmuting brings the old volume back.
    EXPECT_EQ(Mix_Volume(ch, -1), 0);
    EXPECT_EQ(Mix_VolumeMusic(-1), 0);
    EXPECT_TRUE(Mix_Playing(ch));
    EXPECT_EQ(backend->State(1), VoiceState::Playing);
    backend->SetMute(1, false);
    backend->SetMute(2, false);
    EXPECT_EQ(Mix_Volume(ch, -1), MIX_MAX_VOLUME / 2);
    EXPECT_EQ(Mix_VolumeMusic(-1), MIX_MAX_VOLUME / 2);
}

TEST_F(SdlAudioTest, PauseAndStopReachTheMixer) {
    backend->Start(1, Params(false, false));
    const int ch = backend->ChannelOf(1);
    ASSERT_GE(ch, 0);
    backend->SetPaused(1, true);
    EXPECT_TRUE(Mix_Paused(ch));
    EXPECT_EQ(backend->State(1), VoiceState::Paused);
    backend->SetPaused(1, false);
    EXPECT_FALSE(Mix_Paused(ch));
    backend->Stop(1);
    // The channel number was kept from before the stop, since the backend no longer knows it for
    // this voice.
    EXPECT_FALSE(Mix_Playing(ch));
    EXPECT_EQ(backend->ChannelOf(1), -1);
}

TEST_F(SdlAudioTest, VoicesEndByTheWorldsClockLikeTheHeadlessOnes) {
    backend->Start(1, Params(true, false));
    now = 0.25;
    backend->Update();
    EXPECT_EQ(backend->State(1), VoiceState::Playing);
    EXPECT_NEAR(backend->Position(1), 0.25, 1e-9);
    // Past the 0.5 s of the tone. Hardly any real time has gone by, so the voice ends by this
    // clock and not because the mixer has finished playing.
    now = 0.6;
    backend->Update();
    EXPECT_EQ(backend->State(1), VoiceState::Stopped);
    EXPECT_EQ(backend->ChannelOf(1), -1) << "forgotten once ended";
}

TEST_F(SdlAudioTest, VoicesStartedBeforeTheDeviceIsAttachedJoinItWhereTheClockSaysTheyAre) {
    // A second backend without a device. It is local to the test, so it is gone before TearDown
    // closes the device it is given below.
    SdlAudioBackend late(nullptr, [this] { return now; });
    late.Start(1, Params(false, true));
    late.Start(2, Params(true, false));
    late.Start(3, Params(true, false));
    late.Stop(3);
    EXPECT_EQ(late.ChannelOf(1), -1);
    // Inside the tone's 0.5 s, so the one-shot has 0.3 s left and still deserves a channel.
    now = 0.2;
    late.AttachDevice(*device);
    EXPECT_EQ(late.ChannelOf(1), -2) << "the looping clip on the music stream";
    EXPECT_GE(late.ChannelOf(2), 0) << "the one-shot still sounding";
    EXPECT_EQ(late.ChannelOf(3), -1) << "stopped before the device came";
    EXPECT_NEAR(late.Position(2), 0.2, 1e-9);
}

TEST(SdlHapticsTest, WithoutADeviceAHeavyImpactIsADebugLineAndPreparingDoesNothing) {
    std::unique_ptr<SdlHaptics> haptics = SdlHaptics::Open();
    ASSERT_TRUE(haptics);
    // With real hardware the impact would go to the device and the expected line would not appear.
    if (haptics->HasDevice()) GTEST_SKIP() << "a haptic device is attached";
    LogCapture log;
    // The line looked for is a debug one, so the level must be lowered before the impact.
    Log::SetMinimumLevel(LogLevel::Debug);
    haptics->InitIOSHaptics();
    haptics->HeavyImpact();
    EXPECT_TRUE(log.Contains("no haptic device", LogLevel::Debug));
    // A machine without haptics is normal, so nothing louder than debug may be logged.
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0);
}

} // namespace
#endif
