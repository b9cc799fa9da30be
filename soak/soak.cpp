// Long play: the autoplayer runs stage after stage in one game world; after every stage the live objects,
// components, colliders, sequences and tweens are counted at the same moment of the flow (the runner sets
// off) and compared with the first time that road was run, and resident memory and the heap in use are sampled.
// Usage: mp_soak [--stages N] [--assets DIR] [--seed N]; one JSON line per stage, a summary line last. SIGINT or
// SIGTERM ends the run early in the same way (the summary says where it stopped).
#include "bot/StageRuns.h"
#include "character/MyCharacterControl.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/runner/GameHost.h"
#include "engine/runner/Options.h"
#include "engine/scene/World.h"
#include "engine/tween/TweenManager.h"
#include "game/MyGameLogic.h"
#include "level/MyGameStage.h"

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <malloc.h>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace mp;
using nlohmann::json;

namespace {

// Set by SIGINT or SIGTERM: the soak stops after the frame it is in and ends as after its last stage, so the
// world is torn down and the leak check at exit still runs over a run cut short.
volatile std::sig_atomic_t g_stop = 0;
extern "C" void AskToStop(int) { g_stop = 1; }

struct Counts {
    size_t objects = 0, components = 0, colliders = 0, sequences = 0, tweens = 0;
    json ToJson() const {
        return {{"objects", objects}, {"components", components}, {"colliders", colliders}, {"sequences", sequences}, {"tweens", tweens}};
    }
    bool operator==(const Counts&) const = default;
};

void CountTree(const SceneObject& o, Counts& c) {
    ++c.objects;
    c.components += o.Components().size();
    for (const auto& child : o.Children()) CountTree(*child, c);
}

Counts Take(World& world) {
    Counts c;
    for (const auto& root : world.Roots()) CountTree(*root, c);
    c.colliders = world.System<PhysicsWorld>().ColliderCount();
    c.sequences = world.Sequences().Count();
    c.tweens = world.System<TweenManager>().ActiveCount();
    return c;
}

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// Bytes the allocator has handed out and not had back, in kB: with the resident size it tells a growing heap from
// pages the allocator keeps (under AddressSanitizer its own allocator holds everything and this stays near 0).
long HeapInUseKb() {
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
}

// The road a stage number builds, as its tokens: stages past the table build the first one again.
std::string RoadOf(int stage) {
    std::string road;
    for (const std::string& t : MyGameStage::Instance()->StageTokens(stage)) road += t + ",";
    return road;
}

} // namespace

int main(int argc, char** argv) {
    int stages = 1000;
    Options options;
    options.headless = true;
    options.autoplay = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--stages") stages = std::atoi(argv[i + 1]);
        else if (arg == "--assets") options.assetRoot = argv[i + 1];
        else if (arg == "--seed") options.seed = static_cast<uint32_t>(std::atoi(argv[i + 1]));
        else {
            std::fprintf(stderr, "usage: mp_soak [--stages N] [--assets DIR] [--seed N]\n");
            return 1;
        }
    }
    if (stages < 1) stages = 1;
    options.stages = stages;
    const auto data = std::filesystem::temp_directory_path() / ("mp-soak-" + std::to_string(::getpid()));
    options.dataDir = data.string();
    std::ostringstream lines;  // the referee's own result lines, read back below

    int failures = 0;
    json summary;
    {
        World world;
        GameHost::LoadGame(world, options);
        bot::Install(world, options, lines);
        const World::Scope scope(world);
        const auto& results = world.System<bot::StageReferee>().Results();
        std::map<std::string, Counts> baseline;  // by road, at the moment the runner sets off
        std::map<int, long> rss, heap;
        const long startRss = ResidentKb();
        size_t reported = 0;
        bool wasRunning = false;
        int stageAtStart = 0;
        bool wantSnapshot = true;  // the first set-off after a result (a set-off after a death is not one)
        Counts atStart;
        long frames = 0;
        std::signal(SIGINT, AskToStop);
        std::signal(SIGTERM, AskToStop);
        while (!world.QuitRequested() && reported < static_cast<size_t>(stages) && !g_stop) {
            world.Step(1.0f / 60);
            world.EndOfFrame();
            ++frames;
            const bool running = MyCharacterControl::Instance()->m_bStart;
            if (running && !wasRunning && wantSnapshot) {
                wantSnapshot = false;
                stageAtStart = MyGameLogic::Instance()->m_curStage;
                atStart = Take(world);
            }
            wasRunning = running;
            while (reported < results.size()) {
                json line = results[reported++];
                wantSnapshot = true;
                const std::string road = RoadOf(stageAtStart);
                line["counts"] = atStart.ToJson();
                // The first stage after start-up sets off before any result panel has shown, so without the
                // tween its rate arrow keeps (one, between stages too); no road takes its baseline from it.
                if (reported == 1) {
                    line["warmUp"] = true;
                } else {
                    auto [it, first] = baseline.emplace(road, atStart);
                    line["backToBaseline"] = first || it->second == atStart;
                    if (!first && !(it->second == atStart)) {
                        ++failures;
                        line["baseline"] = it->second.ToJson();
                    }
                }
                line["rssKb"] = ResidentKb();
                line["heapKb"] = HeapInUseKb();
                for (int pct : {10, 50, 100})
                    if (static_cast<int>(reported) == std::max(1, stages * pct / 100)) {
                        rss[pct] = line["rssKb"];
                        heap[pct] = line["heapKb"];
                    }
                std::cout << line.dump() << "\n" << std::flush;
            }
        }
        int won = 0;
        for (const json& r : results) won += r["result"] == "won" ? 1 : 0;
        summary = {{"stages", results.size()}, {"won", won}, {"frames", frames}, {"countMismatches", failures},
                   {"rssKbStart", startRss}, {"roads", baseline.size()}};
        if (g_stop) summary["stoppedAt"] = results.size();
        for (const auto& [pct, kb] : rss) summary["rssKbAt" + std::to_string(pct)] = kb;
        for (const auto& [pct, kb] : heap) summary["heapKbAt" + std::to_string(pct)] = kb;
    }
    std::error_code ec;
    std::filesystem::remove_all(data, ec);
    std::cout << summary.dump() << "\n";
    return failures == 0 && summary["stages"] == stages ? 0 : 1;
}
