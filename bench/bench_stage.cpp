// The stall of a stage switch on the real game: the next stage built and its first frame stepped, then
// frames 2 to 10 after it, and the slowest frame of the two seconds that follow. Stages of 12, 50, 200
// and 1,000 road pieces; the table holds two of each, so every switch tears one down and builds the other.
#include "GameBench.h"
#include "game/MyGameLogic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {
using Clock = std::chrono::steady_clock;

double Ms(Clock::time_point from) { return std::chrono::duration<double, std::milli>(Clock::now() - from).count(); }

void StageSwitch(benchmark::State& state) {
    const int pieces = static_cast<int>(state.range(0));
    mp::World world;
    benchgame::LoadOn(world, pieces, 2);
    double first = 0, next = 0, worstNext = 0, worstLater = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        MyGameLogic::Instance()->NextStage();  // what the result panel's next button does
        benchgame::Frame(world);
        const double firstMs = Ms(t);
        double nextMs = 0;
        for (int frame = 2; frame <= 10; ++frame) {
            t = Clock::now();
            benchgame::Frame(world);
            const double ms = Ms(t);
            nextMs += ms;
            worstNext = std::max(worstNext, ms);
        }
        state.PauseTiming();
        for (int frame = 11; frame <= 130; ++frame) {
            t = Clock::now();
            benchgame::Frame(world);
            worstLater = std::max(worstLater, Ms(t));
        }
        state.ResumeTiming();
        first += firstMs;
        next += nextMs;
        state.SetIterationTime((firstMs + nextMs) / 1000);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["first_ms"] = first / n;             // switch and first step
    state.counters["frames2to10_ms"] = next / n;        // the nine frames after it, together
    state.counters["worst2to10_ms"] = worstNext;        // the slowest of those nine, over every switch
    state.counters["worstLater_ms"] = worstLater;       // the slowest of frames 11 to 130
}
} // namespace

BENCHMARK(StageSwitch)->Arg(12)->Arg(50)->Arg(200)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_MAIN();
