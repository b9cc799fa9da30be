// Shared by the game benchmarks: a stage table overlay of any length and the real game loaded on it.
#pragma once
#include "engine/runner/GameHost.h"
#include "engine/scene/World.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace benchgame {

// A stage table overlay whose first `stages` stages are each `pieces` long, mixing every straight group
// of the first three and turns.
inline std::filesystem::path StageOverlay(int pieces, int stages = 1) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("mp-bench-stage-" + std::to_string(pieces) + "x" + std::to_string(stages));
    std::filesystem::create_directories(dir / "Configs");
    const char* straight[] = {"A-1", "A-2", "A-3", "B-1", "B-2", "B-3", "C-1", "C-2", "C-3"};
    std::string tokens;
    for (int i = 0; i < pieces; ++i) {
        if (!tokens.empty()) tokens += ",";
        // Turn right then left now and then, so the road never crosses itself.
        tokens += (i % 10 == 4) ? "Z-R" : (i % 10 == 9) ? "Z-L" : straight[i % 9];
    }
    std::ofstream table(dir / "Configs" / "stage.json");
    table << "{";
    for (int s = 1; s <= stages; ++s) table << (s > 1 ? ", " : "") << "\"stage_" << s << "\": \"" << tokens << "\"";
    table << "}";
    return dir;
}

// Loads the game on the overlay's stages and shows the start screen for ten frames.
inline void LoadOn(mp::World& world, int pieces, int stages = 1) {
    const auto data = std::filesystem::temp_directory_path() / "mp-bench-data";
    std::filesystem::remove_all(data);  // always stage 1 of a first launch
    mp::Options options;
    options.headless = true;
    options.dataDir = data.string();
    options.assetDirs = {StageOverlay(pieces, stages).string()};
    options.assetRoot = MP_ASSET_DIR;
    mp::GameHost::LoadGame(world, options);
    for (int i = 0; i < 10; ++i) world.Step(1.0f / 60);
}

inline void Frame(mp::World& world) {
    world.Step(1.0f / 60);
    world.EndOfFrame();
}

} // namespace benchgame
