// The desktop window's lifecycle on the real game: focus lost or minimised pauses the run and stores the
// settings, coming back resumes it where it was, closing stores what is pending; and where the window
// opens on a desktop and how the game's screen sits in it.
#include "GameWorld.h"

#include "engine/store/Settings.h"
#include "game/MyGameLogic.h"
#include "character/MyCharacterControl.h"
#include "platform/sdl/WindowFit.h"

#ifdef MP_HAVE_SDL
#include "platform/sdl/WindowLifecycle.h"
#include "engine/runner/Options.h"

#include <SDL2/SDL.h>
#endif

#include <gtest/gtest.h>

#include <optional>

using namespace mp;

#ifdef MP_HAVE_SDL
namespace {
SDL_Event WindowEvent(Uint8 which) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = which;
    return e;
}

SDL_Event Quit() {
    SDL_Event e{};
    e.type = SDL_QUIT;
    return e;
}

// What a fresh store opened on the same folder reads: what reached the disk.
int StoredInt(const test::GameWorld& game, const char* key) { return Settings::Open(game.data.Path())->GetInt(key, -1); }

float RunnerZ() { return MyCharacterControl::Instance()->GetTransform().Position().z; }
} // namespace

TEST(WindowLifecycleTest, EachWindowEventHasItsMeaning) {
    using A = WindowLifecycle::Action;
    const std::pair<Uint8, A> cases[] = {
        {SDL_WINDOWEVENT_FOCUS_LOST, A::Pause},   {SDL_WINDOWEVENT_MINIMIZED, A::Pause}, {SDL_WINDOWEVENT_HIDDEN, A::Pause},
        {SDL_WINDOWEVENT_FOCUS_GAINED, A::Resume}, {SDL_WINDOWEVENT_RESTORED, A::Resume}, {SDL_WINDOWEVENT_SHOWN, A::Resume},
        {SDL_WINDOWEVENT_CLOSE, A::Close},         {SDL_WINDOWEVENT_MOVED, A::None},      {SDL_WINDOWEVENT_RESIZED, A::None},
    };
    for (const auto& [event, action] : cases) EXPECT_EQ(WindowLifecycle::Classify(WindowEvent(event)), action) << int(event);
    EXPECT_EQ(WindowLifecycle::Classify(Quit()), A::Close);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    EXPECT_EQ(WindowLifecycle::Classify(click), A::None);
}

TEST(WindowLifecycleTest, LosingFocusPausesTheRunAndStoresTheSettingsComingBackResumesIt) {
    const std::pair<Uint8, Uint8> ways[] = {{SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
                                            {SDL_WINDOWEVENT_MINIMIZED, SDL_WINDOWEVENT_RESTORED}};
    for (const auto& [away, back] : ways) {
        SCOPED_TRACE(int(away));
        test::GameWorld game;
        const auto use = game.Use();
        game.Press("startBtn");
        game.Seconds(1);
        // A change not yet on disk: every set reaches the disk at once, so this one is held in a batch.
        std::optional<Settings::Batch> pending(std::in_place, game.world->Prefs());
        game.world->Prefs().SetInt("muteMusic", 1);
        ASSERT_EQ(StoredInt(game, "muteMusic"), -1);
        const float z = RunnerZ();
        const double t = game.world->Time().time;

        WindowLifecycle lifecycle;
        EXPECT_TRUE(lifecycle.Apply(WindowEvent(away), *game.world, false));
        EXPECT_TRUE(lifecycle.Paused());
        EXPECT_EQ(StoredInt(game, "muteMusic"), 1) << "stored on the way out";
        game.Seconds(2);
        EXPECT_FLOAT_EQ(RunnerZ(), z) << "nothing moves in the background";
        EXPECT_EQ(game.world->Time().time, t);

        EXPECT_TRUE(lifecycle.Apply(WindowEvent(back), *game.world, false));
        EXPECT_FALSE(lifecycle.Paused());
        EXPECT_TRUE(lifecycle.TakeResumed());
        EXPECT_FALSE(lifecycle.TakeResumed()) << "once";
        game.Seconds(1);
        EXPECT_GT(RunnerZ(), z + 3) << "the run goes on";
    }
}

TEST(WindowLifecycleTest, AScriptedRunPlaysOnThroughFocusChanges) {
    test::GameWorld game;
    const auto use = game.Use();
    WindowLifecycle lifecycle;
    EXPECT_TRUE(lifecycle.Apply(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST), *game.world, true));
    EXPECT_FALSE(lifecycle.Paused());
    EXPECT_FALSE(game.world->Paused());
}

// A run that ends by itself must not wait for a focus it may never get back (parallel test windows on one
// display steal it from each other); only a player's open-ended run pauses.
TEST(WindowLifecycleTest, OnlyAnOpenEndedRunIsAttended) {
    struct Case {
        const char* name;
        void (*set)(Options&);
        bool unattended;
    } cases[] = {
        {"plain launch", [](Options&) {}, false},
        {"script", [](Options& o) { o.script = "s.json"; }, true},
        {"frame limit", [](Options& o) { o.frames = 5; }, true},
        {"time limit", [](Options& o) { o.seconds = 2.0; }, true},
        {"screenshot", [](Options& o) { o.screenshot = "last.png"; }, true},
        {"built-in player", [](Options& o) { o.autoplay = true; }, true},
    };
    for (const Case& c : cases) {
        Options options;
        c.set(options);
        EXPECT_EQ(WindowLifecycle::Unattended(options), c.unattended) << c.name;
    }
}

TEST(WindowLifecycleTest, ClosingStoresWhatIsPendingBeforeTheRunEnds) {
    for (const SDL_Event& close : {Quit(), WindowEvent(SDL_WINDOWEVENT_CLOSE)}) {
        test::GameWorld game;
        const auto use = game.Use();
        // Every set reaches the disk at once; held in a batch, the toggle is still pending when the window closes.
        std::optional<Settings::Batch> pending(std::in_place, game.world->Prefs());
        game.Press("setBtn");
        game.Press("soundToggle");
        ASSERT_EQ(StoredInt(game, "muteSound"), -1);
        WindowLifecycle lifecycle;
        EXPECT_FALSE(lifecycle.Apply(close, *game.world, true)) << "the run ends";
        EXPECT_EQ(StoredInt(game, "muteSound"), 1);
    }
}
#endif

TEST(WindowFitTest, TheWindowIsScaledDownToTheUsableAreaAndCentredThere) {
    struct Case {
        Vec2 wanted;
        Rect usable;  // top-left origin
        WindowFrame frame;
        WindowPlacement expected;
    };
    const Case cases[] = {
        // A laptop with a panel at the top: the portrait window loses height, keeps its shape.
        {{540, 960}, {0, 32, 1366, 736}, {40, 4, 4, 4}, {488, 72, 389, 692}},
        // Room enough: the size as asked, centred.
        {{540, 960}, {0, 0, 1920, 1080}, {40, 4, 4, 4}, {690, 78, 540, 960}},
        // Landscape on a portrait screen: the width decides.
        {{1280, 720}, {0, 0, 800, 1280}, {0, 0, 0, 0}, {0, 415, 800, 450}},
        // A second monitor to the right.
        {{540, 960}, {1920, 0, 1280, 1024}, {0, 0, 0, 0}, {2290, 32, 540, 960}},
        // No usable area known: the size as asked.
        {{540, 960}, {0, 0, 0, 0}, {40, 4, 4, 4}, {0, 0, 540, 960}},
    };
    for (const Case& c : cases) {
        const WindowPlacement p = PlaceWindow(c.wanted, c.usable, c.frame);
        EXPECT_EQ(p.x, c.expected.x);
        EXPECT_EQ(p.y, c.expected.y);
        EXPECT_EQ(p.width, c.expected.width);
        EXPECT_EQ(p.height, c.expected.height);
        if (c.usable.width > 0) {
            EXPECT_GE(p.x - c.frame.left, c.usable.x);
            EXPECT_GE(p.y - c.frame.top, c.usable.y);
            EXPECT_LE(p.x + p.width + c.frame.right, c.usable.x + c.usable.width);
            EXPECT_LE(p.y + p.height + c.frame.bottom, c.usable.y + c.usable.height);
        }
    }
}

TEST(WindowFitTest, TheScreenIsLetterboxedIntoTheWindowAndPointsMapThroughIt) {
    // A 1080 x 1920 screen in a 400 x 900 window: bars above and below.
    const Vec2 screen{1080, 1920}, window{400, 900};
    const Rect box = Letterbox(screen, window);
    EXPECT_FLOAT_EQ(box.width, 400);
    EXPECT_NEAR(box.height, 711, 0.5);
    EXPECT_NEAR(box.y, (900 - box.height) / 2, 0.5);
    EXPECT_EQ(Letterbox(screen, {540, 960}), (Rect{0, 0, 540, 960}));

    struct Case {
        Vec2 point;  // window units, top-left origin
        Vec2 expected;  // screen pixels, bottom-left origin
    };
    const float top = (900 - box.height) / 2;
    const Case cases[] = {
        {{200, 450}, {540, 960}},            // the middle
        {{0, top}, {0, 1920}},               // top-left corner of the picture
        {{400, top + box.height}, {1080, 0}},  // bottom-right
        {{100, 5}, {270, 1920}},             // on the bar above: the top edge
    };
    for (const Case& c : cases) {
        const Vec2 p = WindowToScreen(c.point, window, window, screen);
        EXPECT_NEAR(p.x, c.expected.x, 2);
        EXPECT_NEAR(p.y, c.expected.y, 2);
    }
    // A high-density window: the drawable has twice the window's pixels.
    const Vec2 p = WindowToScreen({270, 480}, {540, 960}, {1080, 1920}, {1080, 1920});
    EXPECT_NEAR(p.x, 540, 0.01);
    EXPECT_NEAR(p.y, 960, 0.01);
}
