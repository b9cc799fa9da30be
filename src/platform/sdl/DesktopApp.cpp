// The desktop frame loop: events, script, step, render, screenshots, end of frame, present, pace.
#include "platform/sdl/DesktopApp.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Script.h"
#include "engine/scene/World.h"
#include "engine/services/Haptics.h"
#include "platform/sdl/FramePacer.h"
#include "platform/sdl/GlWindow.h"
#include "platform/sdl/PointerInput.h"
#include "platform/sdl/RenderTarget.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlHaptics.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>

namespace mp {
namespace {
// Longest frame time a live (unscripted) run passes on: a stall must not fling the game forward.
constexpr double kMaxFrameTime = 0.1;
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

bool ReadScript(const Options& options, std::vector<ScriptEvent>& events) {
    if (options.script.empty()) return true;
    std::ifstream in(options.script);
    if (!in) {
        Log::Error("cannot read the script " + options.script);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        events = ParseScript(text.str(), options.script);
    } catch (const ScriptError& e) {
        Log::Error(e.what());
        return false;
    }
    return true;
}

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

// Vsync where the display runs at the game's rate (and the GL is not software); otherwise a timer.
bool UseVsync(GlWindow& window, int rate) {
    SDL_DisplayMode mode{};
    const bool matches = SDL_GetWindowDisplayMode(window.Handle(), &mode) == 0 && mode.refresh_rate == rate;
    return !window.SoftwareGl() && matches && window.SetVsync(true);
}

// Everything that lives inside the window: renderer, sound, haptics and the world with its frame loop.
int RunInWindow(const Options& options, GlWindow& window, std::vector<ScriptEvent> events, const StartUpClock& clock) {
    std::string error;
    SceneRenderer renderer;
    if (!renderer.Init(error)) {
        Log::Error("renderer: " + error);
        return kExitLoadError;
    }
    RenderTarget target;
    clock.Phase("renderer");
    std::unique_ptr<SdlAudioDevice> audio = SdlAudioDevice::Open();
    std::unique_ptr<Haptics> previousHaptics = Haptics::Install(SdlHaptics::Open());
    clock.Phase("audio and haptics");

    int exitCode = kExitOk;
    {
        World world;
        if (audio)
            world.System<AudioSystem>().SetBackend(
                std::make_unique<SdlAudioBackend>(*audio, [&world] { return world.Time().unscaledTime; }));
        try {
            GameHost::LoadGame(world, options);
        } catch (const std::exception& e) {
            Log::Error(e.what());
            exitCode = kExitLoadError;
        }
        clock.Phase("scene");
        ScriptPlayer script(std::move(events));
        const long budget = GameHost::FrameBudget(options);
        // Scripted and counted runs step by the fixed frame time, so they match the headless build.
        const bool fixedStep = !options.script.empty() || options.frames || options.seconds;
        PointerInput input;
        FramePacer pacer;
        int pacedRate = 0;
        bool vsync = false;
        bool running = exitCode == kExitOk;
        for (long frame = 0; running && (budget < 0 || frame < budget); ++frame) {
            Pointer& pointer = world.Input();
            input.BeginFrame(pointer);
            const Vec2 windowSize = window.WindowSize();
            const Vec2 drawable = window.DrawableSize();
            for (SDL_Event e; SDL_PollEvent(&e);) {
                if (e.type == SDL_QUIT || (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) running = false;
                else input.Apply(e, pointer, windowSize, drawable);
            }
            if (!running) break;
            world.SetScreenSize(drawable);
            target.Resize(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
            try {
                script.BeforeFrame(world, std::cout);
            } catch (const ScriptError& e) {
                std::cout.flush();
                Log::Error(e.what());
                exitCode = kExitScriptError;
                break;
            }
            if (script.QuitRequested()) break;
            const std::vector<std::string> shots = script.TakeScreenshotRequests();

            const double measured = pacer.Tick();
            const float dt = fixedStep || frame == 0 ? options.dt : static_cast<float>(std::min(measured, kMaxFrameTime));
            world.Step(dt);
            renderer.Render(world, target);
            for (const std::string& file : shots) Save(target, file);
            world.EndOfFrame();
            target.BlitToWindow(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
            window.Swap();
            if (frame == 0)
                Log::Info("first frame after " + std::to_string(static_cast<int>(clock.Milliseconds())) + " ms (" + window.GlRenderer() + ")");
            if (budget < 0 && !options.script.empty() && script.Finished()) break;

            const int rate = world.Time().targetFrameRate > 0 ? world.Time().targetFrameRate : kDefaultFrameRate;
            if (rate != pacedRate) {
                pacedRate = rate;
                vsync = UseVsync(window, rate);
                if (!vsync) window.SetVsync(false);
            }
            if (!vsync) pacer.Wait(rate);
        }
        std::cout.flush();
        if (!options.screenshot.empty() && exitCode == kExitOk) Save(target, options.screenshot);
    }  // the world ends here and saves the settings
    Haptics::Install(std::move(previousHaptics));
    return exitCode;
}
} // namespace

int RunDesktop(const Options& options) {
    const StartUpClock clock;
    std::vector<ScriptEvent> events;
    if (!ReadScript(options, events)) return kExitScriptError;

    SdlSession sdl;
    std::string error;
    WindowOptions windowOptions;
    windowOptions.width = options.width;
    windowOptions.height = options.height;
    std::unique_ptr<GlWindow> window = sdl.ok ? GlWindow::Create(windowOptions, error) : nullptr;
    if (!window) {
        Log::Warning((error.empty() ? std::string(SDL_GetError()) : error) + "; running headless");
        return GameHost::RunHeadless(options, std::cout);
    }
    clock.Phase("window");
    const int exitCode = RunInWindow(options, *window, std::move(events), clock);
#if defined(__SANITIZE_ADDRESS__)
    // Everything of ours is gone now. Check for leaks before the window system shuts down: unloading the GL
    // driver makes the memory it still holds look leaked.
    __lsan_do_leak_check();
#endif
    return exitCode;
}

} // namespace mp
