// Shared set-up of the fuzz targets: quiet logs, the packaged assets, scratch files in memory-backed folders.
#pragma once
#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Options.h"
#include "engine/scene/World.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace mp::fuzz {

// The asset tree the fuzz build assembles beside its targets.
inline std::filesystem::path AssetRoot() { return MP_FUZZ_ASSET_DIR; }

// A scratch folder for this process, on a memory file system when there is one.
inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path dir = [] {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        auto d = base / ("mp-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::atexit([] {
            std::error_code e;
            std::filesystem::remove_all(Scratch(), e);
        });
        return d;
    }();
    return dir;
}

// Log lines of the game are the expected answer to bad input; they would only slow the run down.
inline void Quiet() {
    Log::SetSink([](LogLevel, std::string_view) {});
}

// Points the current world's asset database at the packaged assets with `overlay` searched first (if given).
inline void UseAssets(const std::filesystem::path& overlay = {}) {
    auto& db = AssetDatabase::Get();
    db.ClearOverlays();
    db.ClearCache();
    db.SetBuiltInRoot(AssetRoot());
    if (!overlay.empty()) db.AddOverlay(overlay);
}

inline void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One frame of the world's loop.
inline void Frame(World& world, float dt = 1.0f / 60) {
    world.Step(dt);
    world.EndOfFrame();
}

// The real game, loaded headless once per process and stepped one frame; it lives for the whole run. Its store
// lives in a scratch folder named after `name`, and Scratch()/name is searched before the packaged assets.
inline World* LoadGame(const std::string& name, const std::string& adsMode = {}) {
    Options options;
    options.headless = true;
    options.ads = adsMode;
    options.dataDir = (Scratch() / (name + "-data")).string();
    options.assetRoot = AssetRoot().string();
    // Made first: the game ignores an asset folder that is not there.
    std::filesystem::create_directories(Scratch() / name);
    options.assetDirs = {(Scratch() / name).string()};
    auto* world = new World();
    GameHost::LoadGame(*world, options);
    const World::Scope scope(*world);
    Frame(*world);
    return world;
}

// Sets a declared field as --set would; a refused value is the expected answer to bad input.
inline void TrySet(World& world, const std::string& target, const std::string& value) {
    try {
        SceneLoader::ApplyOverride(world, target, value);
    } catch (const LoadError&) {
    }
}

inline std::string_view AsText(const uint8_t* data, size_t size) { return {reinterpret_cast<const char*>(data), size}; }

} // namespace mp::fuzz
