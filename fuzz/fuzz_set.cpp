// Fuzz target: "--set TARGET=VALUE" overrides applied to the real game scene, built once and kept dormant.
#include "FuzzSupport.h"

#include "engine/assets/SceneLoader.h"
#include "engine/runner/Options.h"
#include "engine/scene/World.h"

#include <memory>
#include <vector>

using namespace mp;

namespace {
World* g_world = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    g_world = new World();  // lives for the whole run
    fuzz::UseAssets();
    SceneLoader::BuildSceneFile(*g_world, fuzz::AssetRoot() / "Scenes" / "main.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Through the command-line parser first, as the game reads it.
    std::string arg(fuzz::AsText(data, size));
    std::vector<char*> argv = {const_cast<char*>("munchpunch"), const_cast<char*>("--set"), arg.data()};
    std::string error;
    const auto options = ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
    if (!options || options->sets.empty()) return 0;
    try {
        SceneLoader::ApplyOverride(*g_world, options->sets.front().first, options->sets.front().second);
    } catch (const LoadError&) {
    }
    return 0;
}
