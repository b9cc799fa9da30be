// The headless game loop and the start-up shared with the desktop build.
#include "engine/runner/GameHost.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/SceneLoader.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/runner/FrameDriver.h"
#include "engine/runner/Script.h"
#include "engine/scene/World.h"
#include "engine/services/Services.h"
#include "engine/services/SimulatedAdNetwork.h"
#include "engine/services/SimulatedBridge.h"
#include "engine/store/Settings.h"
#include "engine/anim/Animation.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiDump.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace mp {

// A run starts with the script, then LoadGame fills a World, and FrameDriver decides how long
// RunHeadless keeps stepping it. LoadGame is the shared start-up: assets and services first, then
// the scene, and last the setup function held here. That function is static, so it has to be set
// before LoadGame to take effect, and it then applies to every later load. Load and script
// failures end as log lines and exit codes in RunHeadless.
GameHost::GameSetup GameHost::s_gameSetup;

std::filesystem::path DefaultAssetRoot() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Where the link to the running binary cannot be read, the working directory stands in for its
    // folder.
    if (ec) return std::filesystem::current_path(ec) / "assets";
    // Beside the binary in the build folder; under PREFIX/share once installed to PREFIX/bin.
    const auto beside = exe.parent_path() / "assets";
    const auto installed = exe.parent_path().parent_path() / "share" / "munchpunch" / "assets";
    // The installed tree is taken when it exists and the one beside the binary does not; with
    // neither, the path beside is returned. A binary at /usr/bin/game looks in
    // /usr/share/munchpunch/assets.
    if (!std::filesystem::is_directory(beside, ec) && std::filesystem::is_directory(installed, ec)) return installed;
    return beside;
}

void GameHost::ConfigureAssets(AssetDatabase& db, const Options& options) {
    // Overlays and cached assets from an earlier configuration must go first, or they would mix
    // with the new trees.
    db.ClearOverlays();
    db.ClearCache();
    db.SetBuiltInRoot(options.assetRoot.empty() ? DefaultAssetRoot() : std::filesystem::path(options.assetRoot));
    for (const auto& dir : options.assetDirs) {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) Log::Warning("--assets " + dir + " is not a folder; ignored");
        else db.AddOverlay(dir);
    }
}

namespace {
template <class Visit>
void ForEachObject(World& world, Visit&& visit) {
    // A lambda cannot name itself, so it receives itself as `self` to recurse. Parents are visited
    // before their children.
    auto walk = [&](auto& self, SceneObject& o) -> void {
        visit(o);
        for (const auto& child : o.Children()) self(self, *child);
    };
    for (const auto& root : world.Roots()) walk(walk, *root);
}

// Engine-wide dump sections: the clip of every animated object, and the state of every control and text.
void AddEngineDumpSections(World& world) {
    world.SetDumpSection("animations", [&world] {
        nlohmann::json out = nlohmann::json::object();
        ForEachObject(world, [&](SceneObject& o) {
            // An object is listed only while it is active and its clip is playing.
            if (auto* anim = o.GetComponent<Animation>(); anim && o.ActiveInHierarchy() && anim->IsPlaying())
                out[o.Path()] = anim->CurrentClip();
        });
        return out;
    });
    world.SetDumpSection("widgets", [&world] {
        nlohmann::json out = nlohmann::json::object();
        ForEachObject(world, [&](SceneObject& o) {
            // Unlike the animations above, widgets on inactive objects are listed too.
            if (o.GetComponent<Text>() || o.GetComponent<Button>() || o.GetComponent<Toggle>()) out[o.Path()] = DumpWidget(o);
        });
        return out;
    });
}
} // namespace

// These are defaulted here because the header only forward-declares the services, and unique_ptr
// needs the complete types to destroy them.
ServiceSet::ServiceSet() = default;
ServiceSet::ServiceSet(ServiceSet&&) noexcept = default;
ServiceSet& ServiceSet::operator=(ServiceSet&&) noexcept = default;
ServiceSet::~ServiceSet() = default;

void GameHost::InstallServices(World& world, const Options& options, ServiceSet given) {
    Services& services = Services::Of(world);
    services.Install(std::move(given.haptics));
    // Off the phone the simulated network plays the ads, its splash manager on a simulated Java side.
    if (!given.ads && !given.bridge) {
        // The simulated pair is made only when both are absent; if a build gives one, the other
        // stays null.
        auto bridge = std::make_unique<SimulatedBridge>();
        auto network = std::make_unique<SimulatedAdNetwork>(world, ParseAdMode(options.ads).value_or(AdMode::Fill), options.seed);
        // Connect while the locals still own both objects. The moves below change the owner, not
        // the address of either object.
        network->ConnectBridge(*bridge);
        given.ads = std::move(network);
        given.bridge = std::move(bridge);
    }
    services.Install(std::move(given.ads));
    services.Install(std::move(given.bridge));
}

void GameHost::LoadGame(World& world, const Options& options, ServiceSet services) {
    // The order matters: assets must be configured before the scene is resolved, and the seed,
    // screen size and settings are in place before any object wakes. Overrides come between
    // building and waking, so CheckRequired and the waking objects see the overridden values.
    const World::Scope scope(world);
    ConfigureAssets(world.Assets(), options);
    InstallServices(world, options, std::move(services));
    world.SetScreenSize({static_cast<float>(options.width), static_cast<float>(options.height)});
    world.Rng().Seed(options.seed);
    world.System<AudioSystem>();  // "sounds" and "music" are in every dump line, also before a sound plays
    world.SetSettings(Settings::Open(options.dataDir.empty() ? Settings::DefaultDirectory() : std::filesystem::path(options.dataDir)));
    const auto sceneFile = world.Assets().Resolve("Scenes/main", {".json"});
    // RunHeadless catches this and returns kExitLoadError.
    if (sceneFile.empty()) throw LoadError("no scene \"Scenes/main\" in the assets");
    const std::vector<SceneObject*> roots = SceneLoader::BuildSceneFile(world, sceneFile);
    for (const auto& [target, value] : options.sets) SceneLoader::ApplyOverride(world, target, value);
    SceneLoader::CheckRequired(world, sceneFile.string());
    for (SceneObject* root : roots) world.Awaken(root);
    AddEngineDumpSections(world);
    if (s_gameSetup) s_gameSetup(world, options);
}

void GameHost::SetGameSetup(GameSetup setup) { s_gameSetup = std::move(setup); }


bool GameHost::ReadScript(const Options& options, std::vector<ScriptEvent>& events) {
    if (options.script.empty()) return true;
    std::error_code ec;
    // On Linux a folder can be opened as an ifstream and fails only on reading, so it would
    // otherwise pass the open test below.
    if (std::filesystem::is_directory(options.script, ec)) {
        Log::Error("the script " + options.script + " is a folder, not a file");
        return false;
    }
    std::ifstream in(options.script);
    if (!in) {
        Log::Error("cannot read the script " + options.script);
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        // The caller's events are replaced only when the whole script parses.
        events = ParseScript(text.str(), options.script);
    } catch (const ScriptError& e) {
        Log::Error(e.what());
        return false;
    }
    return true;
}

int GameHost::RunHeadless(const Options& options, std::ostream& out) {
    std::vector<ScriptEvent> events;
    // The script is read before the world exists, so a bad one ends the run without loading the
    // game.
    if (!ReadScript(options, events)) return kExitScriptError;
    World world;
    try {
        LoadGame(world, options);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return kExitLoadError;
    }
    FrameDriver driver(FrameDriver::Build::Headless, options, std::move(events), out);
    while (driver.BeginFrame(world)) {
        // A headless driver uses the fixed frame time, so the value passed here does not affect
        // the step.
        world.Step(driver.FrameTime(options.dt));
        // Requests are taken every frame even though nothing is drawn, and each is answered with a
        // log line.
        for (const auto& file : driver.TakeScreenshots()) Log::Info("screenshot " + file + " skipped: the headless build draws nothing");
        driver.EndFrame(world);
    }
    out.flush();
    return driver.ExitCode();
}

} // namespace mp
