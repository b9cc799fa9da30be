// Headless frames of a running stage on the real scene: a 12-piece stage against a 200-piece one.
#include "engine/assets/AssetDatabase.h"
#include "engine/runner/GameHost.h"
#include "engine/scene/World.h"
#include "character/MyCharacterControl.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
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

void RunningStage(benchmark::State& state) {
    const int pieces = static_cast<int>(state.range(0));
    const auto data = std::filesystem::temp_directory_path() / "mp-bench-data";
    mp::Options options;
    options.headless = true;
    options.dataDir = data.string();
    options.assetDirs = {StageOverlay(pieces).string()};
    mp::GameHost::ConfigureAssets(options, MP_ASSET_DIR);
    mp::World world;
    mp::GameHost::LoadGame(world, options);
    world.Step(1.0f / 60);
    MyCharacterControl::Instance()->StartRun();
    MyCharacterControl::Instance()->m_runSpeed = 0;  // keep the runner on the road for every iteration
    for (int i = 0; i < 30; ++i) world.Step(1.0f / 60);
    for (auto _ : state) {
        world.Step(1.0f / 60);
        world.EndOfFrame();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(RunningStage)->Arg(12)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
