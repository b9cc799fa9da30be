// The desktop renderer on a stage of 200 road pieces (a floor, two walls and a dozen obstacles each),
// with spinning pickups, a running figure's blob shadow and a HUD: the time of one rendered frame
// (finished on the GPU, which is the CPU under software GL), its draw calls, and the start-up to the
// first frame. Also the real game's frame: the packaged scene on its first stage, as the window shows it.
// Run under Xvfb for the software GL figures: xvfb-run -a build/x/bench/bench_render
#include "character/MyCharacterControl.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "engine/runner/GameHost.h"
#include "engine/scene/Rotator.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <benchmark/benchmark.h>

#ifdef MP_HAVE_SDL
#include "platform/sdl/GlWindow.h"
#include "platform/sdl/RenderTarget.h"
#include "platform/sdl/SceneRenderer.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>

namespace {
using namespace mp;

constexpr int kPieces = 200;
constexpr int kWidth = 540, kHeight = 960;

std::shared_ptr<Material> Lit(Color c) {
    auto m = std::make_shared<Material>();
    m->color = c;
    return m;
}

MeshRenderer* Box(World& world, SceneObject* parent, Vec3 position, Vec3 scale, const std::shared_ptr<Mesh>& mesh,
                  const std::shared_ptr<Material>& material, bool castShadow) {
    SceneObject* o = world.CreateObject("Part", parent);
    o->GetTransform().SetLocalPosition(position);
    o->GetTransform().SetLocalScale(scale);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = mesh;
    r->castShadow = castShadow;
    r->SetSharedMaterials({material});
    return r;
}

// The stage, built in code: each piece its own object tree, like a road piece template.
void BuildStage(World& world) {
    SceneObject* cameraObject = world.CreateObject("Camera");
    cameraObject->SetTag(Camera::kMainCameraTag);
    cameraObject->GetTransform().SetLocalPosition({0, 7, -9});
    cameraObject->GetTransform().SetLocalEulerAngles({28, 0, 0});
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->farClipPlane = 400;

    const auto box = Primitives::Box();
    const auto coin = Primitives::Cylinder(0.4f, 0.1f, 20);
    const auto floor = Lit({0.96f, 0.90f, 0.78f, 1}), left = Lit({0.93f, 0.45f, 0.62f, 1}), right = Lit({0.25f, 0.45f, 0.70f, 1});
    const auto red = Lit({1, 0.3f, 0.3f, 1}), yellow = Lit({1, 0.85f, 0.2f, 1}), gold = Lit({1, 0.78f, 0.1f, 1});
    for (int i = 0; i < kPieces; ++i) {
        SceneObject* piece = world.CreateObject("Road_" + std::to_string(i));
        piece->GetTransform().SetLocalPosition({0, 0, i * 10.0f});
        Box(world, piece, {0, -0.25f, 0}, {8, 0.5f, 10}, box, floor, false);
        Box(world, piece, {-4.25f, 0.5f, 0}, {0.5f, 1, 10}, box, left, false);
        Box(world, piece, {4.25f, 0.5f, 0}, {0.5f, 1, 10}, box, right, false);
        for (int k = 0; k < 12; ++k)
            Box(world, piece, {-3 + (k % 4) * 2.0f, 0.4f, -4 + (k / 4) * 3.5f}, {0.8f, 0.8f, 0.8f}, box, k % 2 ? red : yellow, true);
        // Pickups that spin: never static, drawn instanced.
        for (int k = 0; k < 3; ++k) {
            MeshRenderer* c = Box(world, piece, {-2.0f + k * 2, 1.2f, 2}, Vec3(1), coin, gold, true);
            c->Owner().GetTransform().SetLocalEulerAngles({90, 0, 0});
            c->Owner().AddComponent<Rotator>()->degreesPerSecond = {0, 0, 180};
        }
    }
    // A figure standing on the first piece.
    SceneObject* figure = world.CreateObject("Figure");
    Box(world, figure, {0, 1, 0}, Vec3(1), Primitives::Capsule(0.4f, 1.8f), Lit({0.9f, 0.2f, 0.2f, 1}), true);

    // A HUD: a bar, an icon and two numbers.
    SceneObject* canvasObject = world.CreateObject("Canvas");
    canvasObject->AddComponent<Canvas>();
    auto widget = [&](const char* name, Vec2 anchor, Vec2 size) {
        SceneObject* o = world.CreateObject(name, canvasObject);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchorMin(anchor);
        rt->SetAnchorMax(anchor);
        rt->SetSizeDelta(size);
        return o;
    };
    widget("Bar", {0.5f, 0.95f}, {700, 60})->AddComponent<Image>()->color = Color(0.2f, 0.8f, 0.3f, 1);
    widget("Icon", {0.85f, 0.95f}, {90, 90})->AddComponent<Image>()->color = Color(1, 0.8f, 0.2f, 1);
    for (const char* n : {"Gold", "Stage"}) {
        auto* t = widget(n, {n[0] == 'G' ? 0.7f : 0.3f, 0.9f}, {300, 120})->AddComponent<Text>();
        t->text = n[0] == 'G' ? "1250" : "Stage 12";
        t->fontSize = 70;
        t->bold = true;
        t->outlineWidth = 5;
    }
}

struct Session {
    std::unique_ptr<GlWindow> window;
    SceneRenderer renderer;
    RenderTarget target;
    bool ok = false;
    std::string error;
    Session() {
        WindowOptions o;
        o.hidden = true;
        o.width = kWidth;
        o.height = kHeight;
        window = GlWindow::Create(o, error);
        if (!window || !renderer.Init(error)) return;
        target.Resize(kWidth, kHeight);
        ok = true;
    }
};

void Frame(World& world, Session& s) {
    world.Step(1.0f / 60.0f);
    s.renderer.Render(world, s.target);
    world.EndOfFrame();
    glFinish();
}

// Process CPU time of every thread, in milliseconds: the software GL's whole work, which the wall time
// of a frame hides on a busy machine.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Times each frame's Render and its glFinish apart, and reports where the frames went.
class FrameTimer {
public:
    template <class F> void Time(F&& render) {
        using Clock = std::chrono::steady_clock;
        const auto t0 = Clock::now();
        render();
        const auto t1 = Clock::now();
        glFinish();
        const auto t2 = Clock::now();
        m_submit += std::chrono::duration<double, std::milli>(t1 - t0).count();
        m_finish += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    void Report(benchmark::State& state, Session& s) const {
        // Our work and the vertex stage (on this thread), then the wait for the pixels.
        state.counters["submitMs"] = benchmark::Counter(m_submit, benchmark::Counter::kAvgIterations);
        state.counters["finishMs"] = benchmark::Counter(m_finish, benchmark::Counter::kAvgIterations);
        state.counters["cpuMs"] = benchmark::Counter(ProcessCpuMs() - m_cpuStart, benchmark::Counter::kAvgIterations);
        const RenderStats& stats = s.renderer.Stats();
        state.counters["drawCalls"] = stats.drawCalls;
        state.counters["triangles"] = stats.triangles;
        state.counters["staticBatches"] = stats.staticBatches;
        state.counters["instancedGroups"] = stats.instancedGroups;
        state.counters["blobs"] = stats.blobs;
        state.SetLabel(s.window->GlRenderer());
    }

private:
    double m_submit = 0, m_finish = 0;
    double m_cpuStart = ProcessCpuMs();
};

void RenderStageFrame(benchmark::State& state) {
    Session s;
    if (!s.ok) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    World world;
    world.SetScreenSize({kWidth, kHeight});
    BuildStage(world);
    for (int i = 0; i < 4; ++i) Frame(world, s);  // settles the static batches
    Transform& camera = world.Find("Camera")->GetTransform();
    const bool moving = state.range(0) != 0;
    FrameTimer timer;
    for (auto _ : state) {
        // The camera runs along the road as it does in play (static batches stay as they are).
        if (moving) camera.Translate({0, 0, 0.1f});
        world.Step(1.0f / 60.0f);
        timer.Time([&] { s.renderer.Render(world, s.target); });
        world.EndOfFrame();
    }
    timer.Report(state, s);
}

// The real game at the phone's size: the packaged scene on its first stage, the runner held at the start
// (0: the same picture every frame) or running the road angry, so that nothing ends the run (1).
void RenderGameFrame(benchmark::State& state) {
    Session s;
    if (!s.ok) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    const auto data = std::filesystem::temp_directory_path() / "mp-bench-render-data";
    std::filesystem::remove_all(data);  // a first launch: stage 1
    Options options;
    options.dataDir = data.string();
    options.assetRoot = MP_ASSET_DIR;
    World world;
    world.SetScreenSize({kWidth, kHeight});
    GameHost::LoadGame(world, options);
    MyCharacterControl& runner = *MyCharacterControl::Instance();
    runner.StartRun();
    if (state.range(0) != 0) runner.m_bAngry = true;
    else runner.m_runSpeed = 0;
    for (int i = 0; i < 30; ++i) Frame(world, s);  // settles the static batches and the camera
    FrameTimer timer;
    for (auto _ : state) {
        world.Step(1.0f / 60.0f);
        timer.Time([&] { s.renderer.Render(world, s.target); });
        world.EndOfFrame();
    }
    timer.Report(state, s);
}

// From nothing to the first finished frame: SDL and the window, the renderer, the stage, one frame.
void StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        SDL_Init(0);
        {
            Session s;
            if (!s.ok) {
                state.SkipWithError(s.error.c_str());
                break;
            }
            World world;
            world.SetScreenSize({kWidth, kHeight});
            BuildStage(world);
            Frame(world, s);
        }
        SDL_Quit();
    }
}
} // namespace

BENCHMARK(RenderStageFrame)->Arg(0)->Arg(1)->ArgName("cameraMoving")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(RenderGameFrame)->Arg(0)->Arg(1)->ArgName("running")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
BENCHMARK(StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
#endif

BENCHMARK_MAIN();
