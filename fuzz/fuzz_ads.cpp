// Fuzz target: the ad manager's settings in the real game, with each mode of the simulated network. Byte 0
// picks the mode; the rest is a JSON object of the manager's fields, set as --set would. The manager then
// starts up again (with its splash), asks for a rewarded video and shows it once loaded, asks for a
// full-screen one, and the frames run for twenty seconds of game time.
#include "FuzzSupport.h"

#include "ads/AdSdkManager.h"
#include "engine/assets/JsonText.h"

#include <array>

using namespace mp;

namespace {
constexpr std::array<const char*, 6> kModes = {"fill", "nofill", "skip", "fail", "slow", "random"};

struct Game {
    World* world = nullptr;
    Json fields;  // the manager's fields as the scene sets them, put back before every input
};
std::array<Game, kModes.size()>* g_games = nullptr;

void Frame(World& world) { fuzz::Frame(world, 0.25f); }

void Set(World& world, const std::string& field, const Json& value) { fuzz::TrySet(world, "AdSdkManager." + field, value.dump()); }
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    g_games = new std::array<Game, kModes.size()>();  // live for the whole run: each scene is built once
    for (size_t m = 0; m < kModes.size(); ++m) {
        Game& game = (*g_games)[m];
        game.world = fuzz::LoadGame("ads-" + std::to_string(m), kModes[m]);
        const World::Scope scope(*game.world);
        FieldWriter writer;
        AdSdkManager::Instance()->Fields(writer);
        game.fields = writer.Out();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    std::string error;
    const Json fields = ParseJsonText(fuzz::AsText(data + 1, size - 1), error);
    if (!fields.is_object()) return 0;
    Game& game = (*g_games)[data[0] % kModes.size()];
    World& world = *game.world;
    const World::Scope scope(world);
    for (auto it = game.fields.begin(); it != game.fields.end(); ++it) Set(world, it.key(), *it);
    for (auto it = fields.begin(); it != fields.end(); ++it) Set(world, it.key(), *it);
    AdSdkManager* ads = AdSdkManager::Instance();
    ads->OnStart();
    ads->AdsCallBackHandle = [](const std::string& call, const std::string& message) {
        if (call == "RewardLoad" && message == "Loaded") AdSdkManager::Instance()->ShowExpressRewardAd();
    };
    ads->LoadExpressRewardAd();
    ads->LoadExpressFullScreenVideoAd();
    for (int i = 0; i < 40; ++i) Frame(world);
    ads->ShowExpressFullScreenVideoAd();
    for (int i = 0; i < 40; ++i) Frame(world);
    ads->AdsCallBackHandle = nullptr;
    nlohmann::json section;
    ads->AddToDump(section);
    return 0;
}
