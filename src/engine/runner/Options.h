// The command line of the game, shared by the headless and the desktop builds.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mp {

// What --ads may ask of the simulated ad network.
inline constexpr std::array<std::string_view, 6> kAdModes{"fill", "nofill", "skip", "fail", "slow", "random"};

struct Options {
    bool headless = false;
    std::string dataDir;                 // empty: the default data folder
    std::vector<std::string> assetDirs;  // overlays, searched before the built-in assets
    std::string assetRoot;               // the built-in assets; empty: the tree packaged beside the binary
    unsigned seed = 1;
    float dt = 1.0f / 60.0f;
    std::optional<long> frames;
    std::optional<double> seconds;
    std::string script;
    std::string ads;                     // one of kAdModes; empty: the network's own default
    std::vector<std::pair<std::string, std::string>> sets;  // TARGET=VALUE
    std::string screenshot;              // saved after the last frame (desktop)
    int width = 540, height = 960;
    bool sizeGiven = false;              // --size was given: the screen keeps that size whatever the window's
    bool autoplay = false;               // the built-in player plays
    int stages = 0;                      // autoplay: stages to play in a row, one result line each (0: no lines)
    bool checkStages = false;            // check the stage table and its templates, then exit
    int stageMapStage = 0;               // draw this stage from above into stageMapFile, then exit
    std::string stageMapFile;
    bool verbose = false;
    bool help = false;
};

// Parses argv; on a bad argument returns nullopt and sets `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);
const char* UsageText();

} // namespace mp
