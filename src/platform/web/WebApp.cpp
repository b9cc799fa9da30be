// The browser run: canvas placement, the game loaded as a plain first step, then one browser frame per
// game frame with drawing, sound opened at the first touch, and the store copied to the browser's storage.
#include "platform/web/WebApp.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/runner/FrameDriver.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Script.h"
#include "engine/scene/World.h"
#include "engine/store/Settings.h"
#include "engine/ui/UiEventSystem.h"
#include "platform/sdl/GlWindow.h"
#include "platform/sdl/PointerInput.h"
#include "platform/sdl/RenderTarget.h"
#include "platform/sdl/SceneRenderer.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/TextureCache.h"
#include "platform/web/PageRules.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <iostream>
#include <memory>

// The page's side (page.js): where the canvas goes, the store's copy, the first frame's time.
EM_JS(double, mp_page_width, (), { return window.innerWidth || 0; });
EM_JS(double, mp_page_height, (), { return window.innerHeight || 0; });
EM_JS(void, mp_page_place_canvas, (double x, double y, double w, double h), { Module.mpPlaceCanvas(x, y, w, h); });
EM_JS(void, mp_page_save_store, (), { Module.mpSaveStore(); });
EM_JS(void, mp_page_started, (double ms, int code), { Module.mpStarted(ms, code); });
EM_JS(char*, mp_page_query, (), {
    const s = (typeof location !== 'undefined' && location.search) || "";
    const n = lengthBytesUTF8(s) + 1;
    const p = _malloc(n);
    stringToUTF8(s, p, n);
    return p;
});

namespace mp {
namespace {
constexpr const char* kDataDir = "/data/munchpunch";  // under the mount page.js keeps in the browser's storage
constexpr const char* kAssetDir = "/assets";
// Frames between saves of pending settings: the desktop saves them as it closes, but a page may be
// reloaded or closed with no time to write, so a turned toggle is stored within a moment.
constexpr int kWatchEvery = 15;

// Everything of the running page; it lives as long as the page.
struct WebGame {
    explicit WebGame(const Options& o, std::vector<ScriptEvent> events)
        : options(o), driver(FrameDriver::Build::Window, options, std::move(events), std::cout) {}

    Options options;
    FrameDriver driver;
    std::unique_ptr<GlWindow> window;
    std::unique_ptr<SceneRenderer> renderer;
    RenderTarget target;
    std::unique_ptr<World> world;
    SdlAudioBackend* audio = nullptr;
    std::unique_ptr<SdlAudioDevice> device;
    PointerInput input;
    web::CanvasRect placed;
    double startMs = 0;
    double lastFrameMs = 0;
    bool soundTried = false;
    bool over = false;
    // Frame figures for the page: frames drawn, their work (step, draw) and the time between them.
    long frames = 0;
    double workMs = 0, intervalMs = 0, firstFrameMs = 0;
};
WebGame* g_game = nullptr;

// The canvas fills the page in portrait; the window (and so the drawable) follows it.
void PlaceCanvas(WebGame& g) {
    const web::CanvasRect r = web::FitCanvas(static_cast<float>(mp_page_width()), static_cast<float>(mp_page_height()));
    if (r.x == g.placed.x && r.y == g.placed.y && r.width == g.placed.width && r.height == g.placed.height) return;
    g.placed = r;
    SDL_SetWindowSize(g.window->Handle(), static_cast<int>(r.width), static_cast<int>(r.height));
    mp_page_place_canvas(r.x, r.y, r.width, r.height);
}

// Browsers let a page make sound only after the player touched it: the device opens at the first touch
// or click, and the voices already sounding on the game's clock join it there.
void StartSound(WebGame& g) {
    g.soundTried = true;
    g.device = SdlAudioDevice::Open();
    if (g.device && g.audio) g.audio->AttachDevice(*g.device);
    if (g.device) Log::Info("sound on (" + g.device->Driver() + ")");
}

// Writes pending settings; the page then copies the store folder to the browser's storage if it changed.
void KeepStore(WebGame& g) {
    if (g.world) {
        const World::Scope scope(*g.world);
        g.world->Prefs().Save();
    }
    mp_page_save_store();
}

void Draw(WebGame& g, const std::vector<std::string>& shots) {
    const Vec2 drawable = g.window->DrawableSize();
    g.target.Resize(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
    g.renderer->Render(*g.world, g.target);
    for (const std::string& file : shots) {
        std::string error;
        if (SavePng(g.target.Read(), file, error)) Log::Info("screenshot " + file);
        else Log::Error("screenshot " + file + " failed: " + error);
    }
}

void Frame(void* arg) {
    WebGame& g = *static_cast<WebGame*>(arg);
    if (g.over) return;
    const double now = emscripten_get_now();
    World& world = *g.world;
    const World::Scope scope(world);
    PlaceCanvas(g);
    const FrameDriver::DeviceInput device = [&](Pointer& pointer) {
        for (SDL_Event e; SDL_PollEvent(&e);) g.input.Apply(e, pointer, g.window->WindowSize(), g.window->DrawableSize());
        if (pointer.down && !g.soundTried) StartSound(g);
        world.SetScreenSize(g.window->DrawableSize());
        return true;
    };
    if (!g.driver.BeginFrame(world, device)) {
        g.over = true;
        KeepStore(g);
        Log::Info("the run ended (exit code " + std::to_string(g.driver.ExitCode()) + ")");
        std::cout.flush();
        emscripten_cancel_main_loop();
        return;
    }
    const std::vector<std::string> shots = g.driver.TakeScreenshots();
    const double measured = g.lastFrameMs > 0 ? (now - g.lastFrameMs) / 1000.0 : 1.0 / 60.0;
    if (g.lastFrameMs > 0) g.intervalMs += now - g.lastFrameMs;
    g.lastFrameMs = now;
    world.Step(g.driver.FrameTime(measured));
    Draw(g, shots);
    g.driver.EndFrame(world);
    const Vec2 drawable = g.window->DrawableSize();
    g.target.BlitToWindow(static_cast<int>(drawable.x), static_cast<int>(drawable.y));
    g.window->Swap();
    g.workMs += emscripten_get_now() - now;
    if (++g.frames == 1) {
        g.firstFrameMs = emscripten_get_now();
        Log::Info("first frame after " + std::to_string(static_cast<int>(g.firstFrameMs - g.startMs)) + " ms of start-up (" +
                  g.window->GlRenderer() + ")");
        mp_page_started(g.firstFrameMs, 0);
    }
    if (g.frames % kWatchEvery == 0) KeepStore(g);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (g_game && e->hidden) KeepStore(*g_game);
    return EM_FALSE;
}

const char* OnUnload(int, const void*, void*) {
    if (g_game) KeepStore(*g_game);
    return nullptr;
}

int Fail(const std::string& what, int code) {
    Log::Error(what);
    mp_page_started(emscripten_get_now(), code);
    return code;
}
int StartWeb(Options options);
} // namespace

int RunWeb(Options options) {
    // Nothing above the page catches: whatever escapes start-up is said on the page and in the console.
    try {
        return StartWeb(std::move(options));
    } catch (const std::exception& e) {
        return Fail(std::string("start-up failed: ") + e.what(), kExitLoadError);
    }
}

namespace {
int StartWeb(Options options) {
    const double startMs = emscripten_get_now();
    if (options.dataDir.empty()) options.dataDir = kDataDir;
    if (options.assetRoot.empty()) options.assetRoot = kAssetDir;
    std::vector<ScriptEvent> events;
    if (!GameHost::ReadScript(options, events)) return Fail("the script cannot be read", kExitScriptError);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return Fail(std::string("SDL: ") + SDL_GetError(), kExitLoadError);
    // Touches are the pointer on their own; the mouse is the pointer where there is no touch screen.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");

    auto game = std::make_unique<WebGame>(options, std::move(events));
    WebGame& g = *game;
    g.startMs = startMs;
    std::string error;
    WindowOptions windowOptions;
    const web::CanvasRect fit = web::FitCanvas(static_cast<float>(mp_page_width()), static_cast<float>(mp_page_height()));
    windowOptions.width = static_cast<int>(fit.width);
    windowOptions.height = static_cast<int>(fit.height);
    windowOptions.resizable = false;  // the page places the canvas, not the toolchain's resize handling
    g.window = GlWindow::Create(windowOptions, error);
    if (!g.window) return Fail(error, kExitLoadError);
    g.placed = fit;
    mp_page_place_canvas(fit.x, fit.y, fit.width, fit.height);
    g.renderer = std::make_unique<SceneRenderer>();
    if (!g.renderer->Init(error)) return Fail("renderer: " + error, kExitLoadError);
    g.renderer->WarmUp();

    // What the desktop does on a loading thread happens here first, in turn: the world and scene, the
    // pictures, then the first frame on the browser's clock.
    g.world = std::make_unique<World>();
    World* w = g.world.get();
    auto backend = std::make_unique<SdlAudioBackend>(nullptr, [w] { return w->Time().unscaledTime; });
    g.audio = backend.get();
    g.world->System<AudioSystem>().SetBackend(std::move(backend));
    try {
        GameHost::LoadGame(*g.world, g.options);
    } catch (const std::exception& e) {
        return Fail(e.what(), kExitLoadError);
    }
    {
        const World::Scope scope(*g.world);
        g.renderer->Context().textures.Adopt(DecodePictures(ScenePictureFiles(*g.world)));
    }
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
    emscripten_set_beforeunload_callback(nullptr, OnUnload);
    g_game = game.release();  // the page owns it from here
    emscripten_set_main_loop_arg(Frame, g_game, 0, 0);
    return kExitOk;
}
} // namespace

// Options from the page address, after those the page was started with.
std::vector<std::string> PageArguments(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    char* query = mp_page_query();
    std::vector<std::string> ignored;
    for (std::string& a : web::OptionsFromQuery(query, ignored)) args.push_back(std::move(a));
    std::free(query);
    for (const std::string& key : ignored) Log::Warning("page address: '" + key + "' is not an option the page takes; ignored");
    return args;
}

} // namespace mp

extern "C" {
// One dump line of the running game (as a script's dump event writes), for the page's tests.
EMSCRIPTEN_KEEPALIVE const char* mp_web_dump() {
    static std::string line;
    if (!mp::g_game || !mp::g_game->world) return "null";
    const mp::World::Scope scope(*mp::g_game->world);
    line = mp::MakeDump(*mp::g_game->world).dump();
    return line.c_str();
}

// Where on the page (CSS pixels from its top-left corner) a tap presses the control of an object name,
// as {"x":..,"y":..}; null when no widget has that name. Tests tap there with real touches.
EMSCRIPTEN_KEEPALIVE const char* mp_web_press_point(const char* name) {
    static std::string line;
    line = "null";
    mp::WebGame* g = mp::g_game;
    if (!g || !g->world || !name) return line.c_str();
    const mp::World::Scope scope(*g->world);
    const std::optional<mp::Vec2> at = g->world->System<mp::UiEventSystem>().PressPoint(name);
    const mp::Vec2 drawable = g->window->DrawableSize();
    if (!at || drawable.x <= 0 || drawable.y <= 0) return line.c_str();
    const float sx = g->placed.width / drawable.x, sy = g->placed.height / drawable.y;
    line = nlohmann::json{{"x", g->placed.x + at->x * sx}, {"y", g->placed.y + (drawable.y - at->y) * sy}}.dump();
    return line.c_str();
}

// The page's frame figures: frames drawn, the mean work of one (step and draw) and the mean time
// between two, in milliseconds, and the first frame's time since the page began.
EMSCRIPTEN_KEEPALIVE const char* mp_web_frame_stats() {
    static std::string line;
    const mp::WebGame* g = mp::g_game;
    nlohmann::json j = {{"frames", g ? g->frames : 0}};
    if (g && g->frames > 0) {
        j["workMs"] = g->workMs / g->frames;
        j["firstFrameMs"] = g->firstFrameMs;
        j["startUpMs"] = g->firstFrameMs - g->startMs;
    }
    if (g && g->frames > 1) j["intervalMs"] = g->intervalMs / (g->frames - 1);
    // Whether the mixer is sounding the music (it never does when the page's music does not decode).
    j["musicPlaying"] = Mix_PlayingMusic() != 0;
    line = j.dump();
    return line.c_str();
}
}
