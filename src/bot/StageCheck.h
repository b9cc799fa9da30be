// The stage checker (--check-stages): the stage table and every template it names, one line per finding;
// and what the level tools share: a stage built alone in a world of its own, played by the autoplayer.
#pragma once
#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace mp {
struct Options;
class World;
}

namespace mp::bot {

// Exit code of a check that found something.
constexpr int kExitFindings = 4;

// Reads the table, builds every stage it holds and looks at it: malformed tokens, missing templates,
// pieces that do not join, what looks solid but lets the runner through, obstacles that leave no way
// through, coins, slow floors and boxes the runner's handlers would not work with, and stages the
// autoplayer cannot finish without dying. Returns the findings, each a JSON object with "stage" (0: the
// table itself), "kind" and "message".
std::vector<nlohmann::json> CheckStages(const Options& options);

// Writes one line per finding; kExitFindings when there is any, 0 when none.
int RunStageCheck(const Options& options, std::ostream& out);

// ---- shared by the level tools ----

// A folder for the stored settings of the worlds a tool builds, removed when the tool is done, so a
// check never touches the player's progress.
struct ScratchData {
    std::filesystem::path path;
    explicit ScratchData(const std::string& purpose);
    ~ScratchData();
    ScratchData(const ScratchData&) = delete;
    ScratchData& operator=(const ScratchData&) = delete;
};

// The options of a world that builds stage `stage` (and only it) over `data`, every mover awake.
Options StageOptions(const Options& base, int stage, const std::filesystem::path& data);

// Runs one frame of a tool's world as the headless runner does.
void StepFrame(World& world);

// One stage played by the autoplayer in a loaded world, as far as it got.
struct PlayedStage {
    nlohmann::json result;          // the referee's line; null when it gave none in time
    std::vector<Vec3> trail;        // the runner's positions while running
    std::vector<Vec3> deaths;       // where the runner died
};
PlayedStage PlayStage(World& world, const Options& options, double maxSeconds = 400);

} // namespace mp::bot
