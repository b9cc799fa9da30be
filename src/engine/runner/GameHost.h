// Sets up a world for the game the same way in every build: assets, settings, the scene, overrides.
#pragma once
#include "engine/runner/Options.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace mp {

class AssetDatabase;
class World;
class Haptics;
class AdService;
class PlatformBridge;
struct ScriptEvent;

// The services a build brings to a world (the desktop's vibration, a test's fakes); GameHost fills the
// empty ones from the options.
struct ServiceSet {
    ServiceSet();
    ServiceSet(ServiceSet&&) noexcept;
    ServiceSet& operator=(ServiceSet&&) noexcept;
    ~ServiceSet();
    std::unique_ptr<Haptics> haptics;
    std::unique_ptr<AdService> ads;
    std::unique_ptr<PlatformBridge> bridge;
};

// Exit codes of the game binary.
enum ExitCode : int { kExitOk = 0, kExitUsage = 1, kExitLoadError = 2, kExitScriptError = 3 };

// The asset tree packaged beside the binary ("<dir of the binary>/assets").
std::filesystem::path DefaultAssetRoot();

class GameHost {
public:
    // What the game adds to every world it loads, after the scene wakes (the game's tools: the autoplayer).
    using GameSetup = std::function<void(World&, const Options&)>;
    static void SetGameSetup(GameSetup setup);

    // Points an asset database at the built-in tree and the overlays of the options.
    static void ConfigureAssets(AssetDatabase& db, const Options& options);
    // Puts the services into the world: those given, the rest from the options (silent vibration; without
    // an ad service or bridge given, the simulated network of --ads on a simulated Java side).
    static void InstallServices(World& world, const Options& options, ServiceSet given = {});
    // Points the world's assets at the options' trees, installs the services, builds the scene
    // "Scenes/main" into `world`, applies --set overrides, then wakes it. Throws LoadError.
    static void LoadGame(World& world, const Options& options, ServiceSet services = {});
    // Runs the game without a window: virtual clocks, scripted input, dump lines on `out`.
    static int RunHeadless(const Options& options, std::ostream& out);
    // Reads the script of the options (none: no events); false with one error line when it is unreadable or bad.
    static bool ReadScript(const Options& options, std::vector<ScriptEvent>& events);

private:
    static GameSetup s_gameSetup;
};

} // namespace mp
