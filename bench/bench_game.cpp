// Headless frames of a running stage on the real scene: a 12-piece stage against longer ones, with the
// runner held at the start, and running the road for ten seconds.
#include "GameBench.h"
#include "PerFrame.h"
#include "character/MyCharacterControl.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {
using benchgame::Frame;

// Loads the game on a stage of `pieces` and starts the run.
void StartStage(mp::World& world, int pieces) {
    benchgame::LoadOn(world, pieces);
    MyCharacterControl::Instance()->StartRun();
}

// One frame per iteration with the runner held at the start, so every iteration sees the same road.
void RunningStage(benchmark::State& state) {
    mp::World world;
    StartStage(world, static_cast<int>(state.range(0)));
    MyCharacterControl::Instance()->m_runSpeed = 0;
    for (int i = 0; i < 30; ++i) Frame(world);
    const benchgame::PerFrameClock clock;
    for (auto _ : state) Frame(world);
    clock.Report(state);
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

BENCHMARK(RunningStage)->Arg(12)->Arg(50)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(RunningThrough)->Arg(12)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK_MAIN();
