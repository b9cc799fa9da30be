// Stages in a row under the autoplayer (--autoplay, --stages N): one result line per stage.
#pragma once
#include "engine/scene/World.h"

#include <nlohmann/json.hpp>

#include <ostream>
#include <string>
#include <vector>

namespace mp {
struct Options;
}

namespace mp::bot {

// Watches the game while the bot plays and judges each stage: won when the road is done (and the finish,
// where the game has one, is won and its result panel has paid: the line then tells the multiplier the lamps
// gave, the stage gold and the gold paid), failed after too many deaths or too long a time. It reads the
// game's state; the bot itself never does.
class StageReferee : public WorldSystem {
public:
    static constexpr int kMaxDeaths = 3;
    static constexpr double kMaxStageSeconds = 240;
    // A won finish is judged once its result panel has paid; one that pays nothing this long after is a fault.
    static constexpr double kMaxPaySeconds = 10;
    // After a won stage the bot goes on through the next button; one that has not this long after is a fault.
    static constexpr double kMaxLeaveSeconds = 20;

    explicit StageReferee(World& world) : m_world(world) {}
    // `stages`: lines to write before the run ends (0: judge only the stage being played, then end).
    void Configure(int stages, std::ostream* out);
    void BeginFrame() override;
    const std::vector<nlohmann::json>& Results() const { return m_results; }

private:
    void Finish(bool won, const std::string& why);
    void Advance();
    std::string NearestCause() const;

    World& m_world;
    int m_stagesWanted = 1;
    std::ostream* m_out = nullptr;
    std::vector<nlohmann::json> m_results;
    int m_stage = 0;          // number of the stage being judged (0: none yet)
    long m_frames = 0;        // frames since its run began
    bool m_started = false;
    bool m_wasRunning = false;
    bool m_done = false;      // judged, waiting for the next stage
    double m_doneAt = 0;
    double m_wonAt = -1;      // when the finish was won, while its result panel has still to pay
    int m_deaths = 0;
    int m_roadGold = 0;       // stage gold when the road ended: the coins collected
    bool m_wentAngry = false;
    std::vector<std::string> m_causes;
    std::vector<std::pair<std::string, float>> m_near;  // tagged solids near the runner last frame, by distance
};

// Adds the autoplayer (and its referee, with the "bot" dump section) to a loaded game world.
void Install(World& world, const Options& options, std::ostream& out);

} // namespace mp::bot
