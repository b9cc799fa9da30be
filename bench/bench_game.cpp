// Headless frames of a running stage on the real scene: a 12-piece stage against a 200-piece one, with the
// runner held at the start, and running the road for ten seconds.
#include "engine/assets/AssetDatabase.h"
#include "engine/runner/GameHost.h"
#include "engine/scene/World.h"
#include "character/MyCharacterControl.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace {
// A stage table overlay whose stage 1 is `pieces` long, mixing every straight group and turns.
std::filesystem::path StageOverlay(int pieces) {
    const auto dir = std::filesystem::temp_directory_path() / ("mp-bench-stage-" + std::to_string(pieces));
    std::filesystem::create_directories(dir / "Configs");
    const char* straight[] = {"A-1", "A-2", "A-3", "B-1", "B-2", "B-3", "C-1", "C-2", "C-3"};
    std::string tokens;
    for (int i = 0; i < pieces; ++i) {
        if (!tokens.empty()) tokens += ",";
        // Turn right then left now and then, so the road never crosses itself.
        tokens += (i % 10 == 4) ? "Z-R" : (i % 10 == 9) ? "Z-L" : straight[i % 9];
    }
    std::ofstream(dir / "Configs" / "stage.json") << "{\"stage_1\": \"" << tokens << "\"}";
    return dir;
}

// Loads the game on a stage of `pieces`, shows the start screen for a moment, and starts the run.
void StartStage(mp::World& world, int pieces) {
    const auto data = std::filesystem::temp_directory_path() / "mp-bench-data";
    mp::Options options;
    options.headless = true;
    options.dataDir = data.string();
    options.assetDirs = {StageOverlay(pieces).string()};
    options.assetRoot = MP_ASSET_DIR;
    mp::GameHost::LoadGame(world, options);
    for (int i = 0; i < 10; ++i) world.Step(1.0f / 60);
    MyCharacterControl::Instance()->StartRun();
}

void Frame(mp::World& world) {
    world.Step(1.0f / 60);
    world.EndOfFrame();
}

// One frame per iteration with the runner held at the start, so every iteration sees the same road.
void RunningStage(benchmark::State& state) {
    mp::World world;
    StartStage(world, static_cast<int>(state.range(0)));
    MyCharacterControl::Instance()->m_runSpeed = 0;
    for (int i = 0; i < 30; ++i) Frame(world);
    for (auto _ : state) Frame(world);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Ten seconds of running per iteration on a freshly loaded stage: pickups eaten, the camera moving on,
// the road ahead waking. The runner is angry, so obstacles break instead of ending the run.
void RunningThrough(benchmark::State& state) {
    constexpr int kFrames = 600;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<mp::World>();
        StartStage(*world, static_cast<int>(state.range(0)));
        MyCharacterControl::Instance()->m_bAngry = true;
        state.ResumeTiming();
        for (int i = 0; i < kFrames; ++i) Frame(*world);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate);
    state.counters["us_per_frame"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}
} // namespace

BENCHMARK(RunningStage)->Arg(12)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunningThrough)->Arg(12)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK_MAIN();
