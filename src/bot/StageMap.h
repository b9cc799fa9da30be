// The stage map (--stage-map N FILE.png): stage N from above, with the autoplayer's path when it played.
#pragma once
#include "engine/core/Math.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace mp {
struct Options;
}

namespace mp::bot {

// A drawn map: packed RGB rows top to bottom, the map on the left and its legend on the right.
struct StageMapImage {
    int width = 0, height = 0;
    int mapWidth = 0;            // pixels of the map; the legend fills the rest
    Vec3 lo{0}, hi{0};           // the world box drawn: +X to the right, +Z up the picture
    float scale = 0;             // pixels per unit
    std::vector<std::uint8_t> rgb;
    nlohmann::json played;       // the autoplayer's result line when it played, else null
    std::vector<Vec3> trail;     // and the path drawn
    // The colour drawn where a world point lies (black outside the map).
    std::array<std::uint8_t, 3> At(const Vec3& point) const;
};

// The colour of a legend entry by its label ("food", "wall the run follows"...), of "bot path" and of
// "sea"; black for a label the legend lacks.
std::array<std::uint8_t, 3> StageMapColour(const std::string& label);

// Builds stage options.stageMapStage and draws it from above: floors, walls, pickups, obstacles, slow
// floors, boxes, the pieces' tokens, the start, the end and the finish, with a legend and a scale; with
// options.autoplay the bot plays it first and its path (and where it died) is drawn over the map. Returns
// 0, or an exit code with a message on `error`: 1 when the stage is not in the table, 2 when the game does
// not load.
int DrawStageMap(const Options& options, StageMapImage& image, std::string& error);

// Draws the map into options.stageMapFile; 1 with a message also when the file cannot be written.
int RunStageMap(const Options& options, std::string& error);

} // namespace mp::bot
