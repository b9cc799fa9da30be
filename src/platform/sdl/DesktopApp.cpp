// The desktop run: the window, the game started alongside it, then the shared frame loop with drawing and pacing.
#include "platform/sdl/DesktopApp.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/runner/FrameDriver.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Script.h"
#include "engine/scene/World.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/GlWindow.h"
#include "platform/sdl/PointerInput.h"
#include "platform/sdl/RenderTarget.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlHaptics.h"
#include "platform/sdl/WindowLifecycle.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <future>
#include <thread>

namespace mp {
namespace {
constexpr int kDefaultFrameRate = 60;

// Time since the run began; the phases of start-up go to the debug log (--verbose).
class StartUpClock {
public:
    double Milliseconds() const { return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - m_start).count(); }
    void Phase(const char* what) const {
        Log::Debug(std::string("start-up: ") + what + " at " + std::to_string(static_cast<int>(Milliseconds())) + " ms");
    }

private:
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

void Save(const RenderTarget& target, const std::string& file) {
    std::string error;
    if (SavePng(target.Read(), file, error)) Log::Info("screenshot " + file);
    else Log::Error("screenshot " + file + " failed: " + error);
}

// Keeps SDL's subsystems for the life of the run.
struct SdlSession {
    SdlSession() { ok = SDL_Init(0) == 0; }
    ~SdlSession() {
        IMG_Quit();
        SDL_Quit();
    }
    bool ok;
};

// The game's start: its world is built and its first frame stepped on a thread of its own while the
// window, the renderer and the sound device start (none of that work touches SDL or GL; the audio
// backend keeps time until a device joins it). The window then draws that first frame.
class GameStart {
public:
    GameStart(const Options& options, std::vector<ScriptEvent> events, ServiceSet services, const StartUpClock& clock)
        : driver(FrameDriver::Build::Window, options, std::move(events), std::cout), m_services(std::move(services)),
          m_thread([this, &options, &clock, go = m_go.get_future()]() mutable { Run(options, clock, go); }) {}
    ~GameStart() {
        Go(false);
        Join();
    }
    GameStart(const GameStart&) = delete;
    GameStart& operator=(const GameStart&) = delete;
    // Whether the window is there: the first frame is stepped only then (without one, the headless loop
    // runs the game afresh).
    void Go(bool windowOpen) {
        if (!m_decided) m_go.set_value(windowOpen);
        m_decided = true;
    }
    void Join() {
        if (m_thread.joinable()) m_thread.join();
    }

    FrameDriver driver;
    std::unique_ptr<World> world;
    SdlAudioBackend* audio = nullptr;
    std::vector<DecodedPicture> pictures;     // what the first frame shows
    std::unique_ptr<PictureDecoder> decoder;  // the scene's other pictures, still coming
    int exitCode = kExitOk;                // of the load; the driver's tells how the frames ended
    bool stepped = false;                  // the first frame has been stepped
    std::vector<std::string> screenshots;  // the first frame's

private:
    void Run(const Options& options, const StartUpClock& clock, std::future<bool>& go) {
        world = std::make_unique<World>();
        World* w = world.get();
        auto backend = std::make_unique<SdlAudioBackend>(nullptr, [w] { return w->Time().unscaledTime; });
        audio = backend.get();
        world->System<AudioSystem>().SetBackend(std::move(backend));
        try {
            GameHost::LoadGame(*world, options, std::move(m_services));
        } catch (const std::exception& e) {
            Log::Error(e.what());
            exitCode = kExitLoadError;
            return;
        }
        clock.Phase("scene loaded");
        // The scene's pictures are decoded alongside the first step, those shown now first; the GL thread
        // only uploads them.
        decoder = std::make_unique<PictureDecoder>(ScenePictureFiles(*world));
        if (!go.get() || !driver.BeginFrame(*world)) return;
        screenshots = driver.TakeScreenshots();
        world->Step(driver.FrameTime(options.dt));
        clock.Phase("first step");
        // The first frame waits only for what it shows; the rest is handed over as the game runs.
        size_t shown = 0;
        PictureFiles files = ScenePictureFiles(*world, &shown);
        files.resize(shown);
        pictures = decoder->Take(files);
        clock.Phase("pictures shown decoded");
        stepped = true;
    }

    ServiceSet m_services;  // the world takes them as it loads
    std::promise<bool> m_go;
    bool m_decided = false;
    std::thread m_thread;  // last: it starts once the members above exist
};

// Vsync where the display runs at the game's rate (and the GL is not software); otherwise a timer.
bool UseVsync(GlWindow& window, int rate) {
    SDL_DisplayMode mode{};
    const bool matches = SDL_GetWindowDisplayMode(window.Handle(), &mode) == 0 && mode.refresh_rate == rate;
    return !window.SoftwareGl() && matches && window.SetVsync(true);
}

// Everything that lives inside the window: renderer, sound and the frame loop of the started game.
int RunInWindow(const Options& options, GlWindow& window, const StartUpClock& clock, GameStart& game, std::future<SystemFaces>& faces) {
    std::string error;
    SceneRenderer renderer;
    const SystemFaces found = faces.get();
    if (!renderer.Init(error, &found)) {
        Log::Error("renderer: " + error);
        game.Join();
        return kExitLoadError;
    }
    RenderTarget target;
    renderer.WarmUp();
    // A first, empty picture, so that the window system's first present is not paid for by the game's.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window.Swap();
    clock.Phase("renderer");
    game.Join();
    clock.Phase("scene and first step");
    int exitCode = game.exitCode;
    // Opened once the first frame is shown (the sound's clock keeps time until then).
    std::unique_ptr<SdlAudioDevice> audio;
    renderer.Context().textures.Adopt(std::move(game.pictures));
    if (game.world && exitCode == kExitOk) {
        World& world = *game.world;
        const World::Scope scope(world);  // made on the start's thread; this thread runs it from here
        FrameDriver& driver = game.driver;
        PointerInput input;
        FramePacer pacer;
        int pacedRate = 0;
        bool vsync = false;
        long drawn = 0;
        // Every few seconds at debug level: how long a frame's work takes and how much it draws.
        constexpr long kReportEvery = 300;
        double work = 0;
        WindowLifecycle lifecycle;
        const bool scripted = WindowLifecycle::Unattended(options);
        // The game's screen: the size asked on the command line, shown whole in a window that may be smaller;
        // otherwise the window's own pixels, so the interface lays out for the window it has.
        auto screenSize = [&] { return options.sizeGiven ? Vec2(options.width, options.height) : window.DrawableSize(); };
        // Window events feed the pointer and the pause; closing the window ends the run. An unattended run
        // takes no pointer from the desktop: a mouse passing over its window would make it play differently.
        const FrameDriver::DeviceInput device = [&](Pointer& pointer) {
            bool open = true;
            for (SDL_Event e; SDL_PollEvent(&e);) {
                const bool wasPaused = lifecycle.Paused();
                if (!lifecycle.Apply(e, world, scripted)) open = false;
                else if (!scripted) input.Apply(e, pointer, window.WindowSize(), window.DrawableSize(), screenSize());
                if (lifecycle.Paused() != wasPaused && game.audio) game.audio->Suspend(lifecycle.Paused());
            }
            if (open) world.SetScreenSize(screenSize());
            return open;
        };
        for (bool first = game.stepped; first || driver.BeginFrame(world, device); first = false) {
            if (lifecycle.Paused()) {
                // In the background: nothing moves and nothing is drawn; wake for the next event.
                SDL_WaitEventTimeout(nullptr, 200);
                continue;
            }
            if (lifecycle.TakeResumed()) pacer.Tick();  // the time away is no frame time
            std::vector<std::string> shots;
            if (first) shots = std::move(game.screenshots);  // stepped already, by the start
            else {
                shots = driver.TakeScreenshots();
                world.Step(driver.FrameTime(pacer.Tick()));
            }
            if (game.decoder) {
                renderer.Context().textures.Adopt(game.decoder->TakeReady());
                if (game.decoder->Finished()) game.decoder.reset();
            }
            const Vec2 drawable = window.DrawableSize();
            const Vec2 screen = screenSize();
            const auto workStart = std::chrono::steady_clock::now();
            target.Resize(static_cast<int>(screen.x), static_cast<int>(screen.y));
            renderer.Render(world, target);
            if (first) clock.Phase("first frame drawn");
            for (const std::string& file : shots) Save(target, file);
            driver.EndFrame(world);
            target.BlitToWindow(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
            window.Swap();
            ++drawn;
            work += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - workStart).count();
            if (drawn % kReportEvery == 0) {
                const RenderStats& st = renderer.Stats();
                Log::Debug("frames: " + std::to_string(work / kReportEvery) + " ms to draw and show, " + std::to_string(st.drawCalls) +
                           " draw calls, " + std::to_string(st.triangles) + " triangles, " + std::to_string(st.blobs) + " blobs");
                work = 0;
            }
            if (first) {
                Log::Info("first frame after " + std::to_string(static_cast<int>(clock.Milliseconds())) + " ms (" + window.GlRenderer() + ")");
                // What the first frame did not need: the sound device and the textured materials' other paths.
                audio = SdlAudioDevice::Open();
                if (audio && game.audio) game.audio->AttachDevice(*audio);
                renderer.WarmUp(true);
                clock.Phase("sound and the rest of the renderer");
                pacer.Tick();
            }
            const int rate = world.Time().targetFrameRate > 0 ? world.Time().targetFrameRate : kDefaultFrameRate;
            if (rate != pacedRate) {
                pacedRate = rate;
                vsync = UseVsync(window, rate);
                if (!vsync) window.SetVsync(false);
            }
            if (!vsync) pacer.Wait(rate);
        }
        exitCode = driver.ExitCode();
        std::cout.flush();
        if (!options.screenshot.empty() && exitCode == kExitOk && drawn > 0) Save(target, options.screenshot);
    }
    if (game.world && exitCode == kExitOk) exitCode = game.driver.ExitCode();
    game.world.reset();  // the world ends here and saves the settings (before the sound device closes)
    return exitCode;
}
} // namespace

int RunDesktop(const Options& options) {
    const StartUpClock clock;
    std::vector<ScriptEvent> events;
    if (!GameHost::ReadScript(options, events)) return kExitScriptError;

    // The fonts are looked up while SDL and the window start.
    std::future<SystemFaces> faces = std::async(std::launch::async, FindSystemFaces);
    SdlSession sdl;
    std::string error;
    WindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    // Haptics open here, before any other thread runs; the world takes them before the game loads (its
    // start-up may ask for them).
    ServiceSet services;
    services.haptics = SdlHaptics::Open();
    int exitCode = kExitOk;
    {
        GameStart game(options, std::move(events), std::move(services), clock);
        std::unique_ptr<GlWindow> window = sdl.ok ? GlWindow::Create(windowOptions, error) : nullptr;
        game.Go(window != nullptr);
        if (window) {
            clock.Phase("window");
            exitCode = RunInWindow(options, *window, clock, game, faces);
#if defined(__SANITIZE_ADDRESS__)
            // Everything of ours is gone now. Check for leaks while the window is still open: closing it
            // unloads the GL driver, and the memory that driver still holds would then look leaked.
            __lsan_do_leak_check();
#endif
        } else {
            // Without a window the headless loop runs the game from the start, in a world of its own.
            game.Join();
            game.world.reset();
            Log::Warning((error.empty() ? std::string(SDL_GetError()) : error) + "; running headless");
            exitCode = GameHost::RunHeadless(options, std::cout);
        }
    }
    return exitCode;
}

} // namespace mp
