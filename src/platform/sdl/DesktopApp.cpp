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
} // namespace

int RunDesktop(const Options& options) {
    const auto started = std::chrono::steady_clock::now();
    // Start-up phases at debug level (--verbose), to see where the time to the first frame goes.
    auto phase = [&started](const char* what) {
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        Log::Debug(std::string("start-up: ") + what + " at " + std::to_string(static_cast<int>(ms)) + " ms");
    };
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
    phase("window");
    SceneRenderer renderer;
    if (!renderer.Init(error)) {
        Log::Error("renderer: " + error);
        return kExitLoadError;
    }
    RenderTarget target;
    phase("renderer");

    // Vsync where the display runs at the game's rate; otherwise (and always with software GL) a timer.
    const auto pacing = [&window](int rate) {
        SDL_DisplayMode mode{};
        const bool matches = SDL_GetWindowDisplayMode(window->Handle(), &mode) == 0 && mode.refresh_rate == rate;
        return !window->SoftwareGl() && matches && window->SetVsync(true);
    };
    int pacedRate = 0;
    bool vsync = false;

    std::unique_ptr<SdlAudioDevice> audio = SdlAudioDevice::Open();
    std::unique_ptr<Haptics> previousHaptics = Haptics::Install(SdlHaptics::Open());
    phase("audio and haptics");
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
            Haptics::Install(std::move(previousHaptics));
            return kExitLoadError;
        }
        phase("scene");
        ScriptPlayer script(std::move(events));
        const long budget = GameHost::FrameBudget(options);
        // Scripted and counted runs step by the fixed frame time, so they match the headless build.
        const bool fixedStep = !options.script.empty() || options.frames || options.seconds;
        PointerInput input;
        FramePacer pacer;
        bool running = true;
        for (long frame = 0; running && (budget < 0 || frame < budget); ++frame) {
            Pointer& pointer = world.Input();
            input.BeginFrame(pointer);
            const Vec2 windowSize = window->WindowSize();
            const Vec2 drawable = window->DrawableSize();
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
            if (frame == 0) phase("first step");
            renderer.Render(world, target);
            if (frame == 0) phase("first render");
            for (const std::string& file : shots) Save(target, file);
            world.EndOfFrame();
            target.BlitToWindow(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
            window->Swap();
            if (frame == 0) {
                const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                Log::Info("first frame after " + std::to_string(static_cast<int>(ms)) + " ms (" + window->GlRenderer() + ")");
            }
            if (budget < 0 && !options.script.empty() && script.Finished()) break;

            const int rate = world.Time().targetFrameRate > 0 ? world.Time().targetFrameRate : kDefaultFrameRate;
            if (rate != pacedRate) {
                pacedRate = rate;
                vsync = pacing(rate);
                if (!vsync) window->SetVsync(false);
            }
            if (!vsync) pacer.Wait(rate);
        }
        std::cout.flush();
        if (!options.screenshot.empty() && exitCode == kExitOk) Save(target, options.screenshot);
    }  // the world ends here and saves the settings
    Haptics::Install(std::move(previousHaptics));
    return exitCode;
}

} // namespace mp
