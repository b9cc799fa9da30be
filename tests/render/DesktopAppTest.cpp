// The game binary in a window (on the display server the tests run under): screenshots at the end and
// from the script, the window size option, the same game results as the headless build, and the sound
// device opened once the first frame is shown.
#include "TestWorld.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#ifdef MP_HAVE_SDL
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#endif

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace mp;

#ifdef MP_HAVE_SDL
namespace {

struct GameRun {
    int exitCode = -1;
    std::vector<std::string> dumps;  // standard output lines that are JSON objects
};

class DesktopAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The binary opens its window where SDL can: a display server, or SDL's offscreen driver.
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video for a window: " << SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        // No speakers wanted: SDL's silent driver keeps the runs quiet and independent of the machine.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    // The binary on the fixture scene, or with `realGame` on the game's own.
    // With `errFile`, its standard error goes there.
    GameRun Game(const std::string& args, bool realGame = false, const std::filesystem::path& errFile = {}) {
        const std::string scene = realGame ? std::string() : std::string(" --assets ") + MP_TEST_FIXTURES;
        const std::string command = std::string(MP_GAME_BINARY) + scene + " --data-dir " + (data.Path() / "store").string() + " " +
                                    args + (errFile.empty() ? std::string(" 2>/dev/null") : " 2>'" + errFile.string() + "'");
        GameRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return run;
        std::array<char, 65536> buffer{};
        std::string line;
        while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) {
            line += buffer.data();
            if (!line.empty() && line.back() == '\n') {
                if (line.front() == '{') run.dumps.push_back(line);
                line.clear();
            }
        }
        const int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    std::string Script(const std::string& json) {
        const auto file = data.Path() / ("script" + std::to_string(++m_scripts) + ".json");
        std::ofstream(file) << json;
        return file.string();
    }
    // Width, height and the colour at a point given as fractions from the top left of a PNG.
    static bool Probe(const std::filesystem::path& file, int& width, int& height, float fx, float fy, SDL_Color& color) {
        SDL_Surface* loaded = IMG_Load(file.string().c_str());
        if (!loaded) return false;
        SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!s) return false;
        width = s->w, height = s->h;
        const int x = static_cast<int>(fx * s->w), y = static_cast<int>(fy * s->h);
        const auto* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4;
        color = {p[0], p[1], p[2], p[3]};
        SDL_FreeSurface(s);
        return true;
    }

    test::TempDir data;

private:
    int m_scripts = 0;
};

TEST_F(DesktopAppTest, TheLastFrameIsSavedAsAPngOfTheWindowsSize) {
    struct Case {
        const char* size;
        int width, height;
    } cases[] = {{"", 540, 960}, {"--size 270x480", 270, 480}};
    for (const Case& c : cases) {
        const auto file = data.Path() / "last.png";
        std::filesystem::remove(file);
        const GameRun run = Game(std::string("--frames 5 ") + c.size + " --screenshot " + file.string());
        ASSERT_EQ(run.exitCode, 0) << c.size;
        int w = 0, h = 0;
        SDL_Color corner{}, middle{};
        ASSERT_TRUE(Probe(file, w, h, 0.05f, 0.05f, corner)) << c.size;
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        // The fixture's blue image in the top-left corner; the lit floor below the middle.
        EXPECT_EQ(corner.r, 0);
        EXPECT_EQ(corner.g, 0);
        EXPECT_EQ(corner.b, 255);
        ASSERT_TRUE(Probe(file, w, h, 0.5f, 0.85f, middle));
        EXPECT_GT(middle.r, 150) << "floor, not background";
    }
}

TEST_F(DesktopAppTest, ScriptScreenshotsAreTakenAfterTheirFrameIsDrawnAndQuitEndsTheRun) {
    const auto first = data.Path() / "first.png", second = data.Path() / "second.png";
    const GameRun run = Game("--script " + Script(R"([{"t": 0, "screenshot": ")" + first.string() + R"("},
        {"t": 0.5, "screenshot": ")" + second.string() + R"("}, {"t": 0.5, "dump": true}, {"t": 1, "quit": true}])"));
    ASSERT_EQ(run.exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(first));
    EXPECT_TRUE(std::filesystem::exists(second));
    ASSERT_EQ(run.dumps.size(), 1u);
    EXPECT_NE(run.dumps[0].find("\"spinner\""), std::string::npos);
}

TEST_F(DesktopAppTest, AScriptedRunGivesTheSameDumpLinesAsTheHeadlessBuild) {
    const std::string script = Script(R"([{"t": 0.2, "dump": true}, {"t": 0.5, "press": "Corner"}, {"t": 0.6, "dump": true},
        {"t": 1.0, "down": [0.5, 0.5]}, {"t": 1.1, "move": [0.7, 0.5]}, {"t": 1.2, "up": [0.7, 0.5]}, {"t": 1.5, "dump": true}])");
    const GameRun headless = Game("--headless --script " + script);
    const GameRun desktop = Game("--script " + script);
    ASSERT_EQ(headless.exitCode, 0);
    ASSERT_EQ(desktop.exitCode, 0);
    ASSERT_EQ(headless.dumps.size(), 3u);
    EXPECT_EQ(desktop.dumps, headless.dumps);
}

TEST_F(DesktopAppTest, TheRealGameGivesTheSameDumpLinesInAWindowAsHeadless) {
    // Start, steer, die or not, open the settings and mute the music: every subsystem shows in the dumps.
    const std::string script = Script(R"([{"t": 0.3, "dump": true}, {"t": 0.5, "press": "startBtn"},
        {"t": 1.5, "down": [0.5, 0.3]}, {"t": 1.6, "move": [0.65, 0.3]}, {"t": 1.9, "up": [0.65, 0.3]}, {"t": 2.0, "dump": true},
        {"t": 2.2, "press": "setBtn"}, {"t": 2.4, "press": "musicToggle"}, {"t": 2.6, "dump": true}, {"t": 4.0, "dump": true}])");
    const GameRun headless = Game("--headless --seed 7 --script " + script, true);
    ASSERT_EQ(headless.exitCode, 0);
    // The stores of the two runs must start alike.
    std::filesystem::remove_all(data.Path() / "store");
    const GameRun desktop = Game("--seed 7 --script " + script, true);
    ASSERT_EQ(desktop.exitCode, 0);
    ASSERT_EQ(headless.dumps.size(), 4u);
    ASSERT_EQ(desktop.dumps.size(), 4u);
    for (size_t i = 0; i < headless.dumps.size(); ++i) EXPECT_EQ(desktop.dumps[i], headless.dumps[i]) << "dump " << i;
}

TEST_F(DesktopAppTest, AScriptedRunTakesNoPointerFromTheDesktop) {
    // Other windows come and go over a shared display and the pointer moves when it will: such motion must
    // not steer a run the script drives, or the same script plays differently from one run to the next.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
    struct VideoEnd {
        ~VideoEnd() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
    } videoEnd;
    if (std::string(SDL_GetCurrentVideoDriver()) != "x11") GTEST_SKIP() << "no desktop pointer to move (video: " << SDL_GetCurrentVideoDriver() << ")";
    SDL_Rect desk{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &desk), 0) << SDL_GetError();
    const std::string script = Script(R"([{"t": 0.5, "press": "startBtn"}, {"t": 1.0, "down": [0.5, 0.3]},
        {"t": 1.2, "move": [0.6, 0.3]}, {"t": 1.5, "dump": true}, {"t": 2.0, "move": [0.4, 0.3]}, {"t": 2.4, "dump": true},
        {"t": 2.5, "up": [0.4, 0.3]}, {"t": 3.0, "dump": true}])");
    const GameRun headless = Game("--headless --seed 3 --script " + script, true);
    ASSERT_EQ(headless.exitCode, 0);
    std::filesystem::remove_all(data.Path() / "store");
    GameRun desktop;
    std::atomic<bool> over{false};
    std::thread run([&] {
        desktop = Game("--seed 3 --script " + script, true);
        over = true;
    });
    // Sweep the pointer over the whole desktop, and so over the game's window, until the run ends.
    for (int i = 0; !over; ++i) {
        const int x = desk.x + (i * 37) % desk.w, y = desk.y + (i * 37 / desk.w * 29) % desk.h;
        SDL_WarpMouseGlobal(x, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    run.join();
    ASSERT_EQ(desktop.exitCode, 0);
    ASSERT_EQ(headless.dumps.size(), 3u);
    ASSERT_EQ(desktop.dumps.size(), 3u);
    for (size_t i = 0; i < headless.dumps.size(); ++i) EXPECT_EQ(desktop.dumps[i], headless.dumps[i]) << "dump " << i;
}

TEST_F(DesktopAppTest, OnASmallDesktopTheWindowOpensScaledDownInsideItsUsableArea) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run for a desktop of another size";
    struct Case {
        const char* size;
        int pictureWidth, pictureHeight;  // the game's screen: the window's own pixels, or the size asked
    } cases[] = {{"", 0, 0}, {"--size 1080x1920", 1080, 1920}};
    for (const Case& c : cases) {
        const auto picture = data.Path() / "small.png", log = data.Path() / "small.log";
        std::filesystem::remove(picture);
        const std::string command = std::string("xvfb-run -a -s '-screen 0 1366x768x24' ") + MP_GAME_BINARY + " --assets " + MP_TEST_FIXTURES +
                                    " --data-dir " + (data.Path() / "store").string() + " --frames 3 " + c.size + " --screenshot " +
                                    picture.string() + " >/dev/null 2>" + log.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        int w = 0, h = 0, x = -1, y = -1;
        const size_t at = text.find("window ");
        ASSERT_NE(at, std::string::npos) << "no window placement in the log:\n" << text;
        ASSERT_EQ(std::sscanf(text.c_str() + at, "window %dx%d at %d,%d", &w, &h, &x, &y), 4) << text;
        // Inside 1366 x 768, with room for a title bar above; the shape of the game's screen kept.
        EXPECT_GE(x, 0);
        EXPECT_GE(y, 40);
        EXPECT_LE(x + w, 1366);
        EXPECT_LE(y + h, 768);
        EXPECT_NEAR(static_cast<double>(w) / h, 9.0 / 16.0, 0.01);
        int pw = 0, ph = 0;
        SDL_Color any{};
        ASSERT_TRUE(Probe(picture, pw, ph, 0.5f, 0.5f, any));
        EXPECT_EQ(pw, c.pictureWidth ? c.pictureWidth : w) << c.size;
        EXPECT_EQ(ph, c.pictureHeight ? c.pictureHeight : h) << c.size;
    }
}

TEST_F(DesktopAppTest, AStagesRandomContentIsDrawnAlikeInAWindowAndHeadless) {
    // Box numbers are drawn as the stage loads, bites and hits throw particles from the same random source,
    // and the run goes straight on into the boxes: a draw one build makes and the other does not shows here.
    struct Case {
        int seed, stage;
    } cases[] = {{4, 12}, {9, 6}};
    const std::string script = Script(R"([{"t": 0.5, "press": "startBtn"}, {"t": 0.6, "dump": true}, {"t": 3.0, "dump": true},
        {"t": 6.0, "dump": true}])");
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", stage " + std::to_string(c.stage));
        const std::string args = "--seed " + std::to_string(c.seed) + " --set MyGameLogic.editorMode=true --set MyGameLogic.editorStage=" +
                                 std::to_string(c.stage) + " --script " + script;
        std::filesystem::remove_all(data.Path() / "store");
        const GameRun headless = Game("--headless " + args, true);
        std::filesystem::remove_all(data.Path() / "store");
        const GameRun desktop = Game(args, true);
        ASSERT_EQ(headless.exitCode, 0);
        ASSERT_EQ(desktop.exitCode, 0);
        ASSERT_EQ(headless.dumps.size(), 3u);
        ASSERT_EQ(desktop.dumps.size(), 3u);
        const auto boxes = nlohmann::json::parse(headless.dumps[0])["pushBoxes"]["boxes"];
        ASSERT_FALSE(boxes.empty()) << "the stage has drawn boxes";
        for (size_t i = 0; i < headless.dumps.size(); ++i) EXPECT_EQ(desktop.dumps[i], headless.dumps[i]) << "dump " << i;
    }
}

TEST_F(DesktopAppTest, TheSoundDeviceOpensOnceTheFirstFrameIsShown) {
    // Not on the way to the first picture, but every run gets one (here SDL's silent driver).
    const auto log = data.Path() / "log.txt";
    const GameRun run = Game("--frames 3", false, log);
    ASSERT_EQ(run.exitCode, 0);
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t shown = text.find("first frame after"), sound = text.find("audio driver \"dummy\"");
    ASSERT_NE(shown, std::string::npos) << text;
    ASSERT_NE(sound, std::string::npos) << text;
    EXPECT_GT(sound, shown) << text;
}

TEST_F(DesktopAppTest, AFailingScriptEndsTheWindowedRunWithTheScriptErrorCode) {
    const GameRun run = Game("--script " + Script(R"([{"t": 0.1, "press": "NoSuchWidget"}])"));
    EXPECT_EQ(run.exitCode, 3);
}

} // namespace
#endif
