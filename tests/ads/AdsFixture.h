// The real scene with the scriptable ad service and Java bridge in the world's slots, debug output on, and
// a caller that records every pair the manager emits.
#pragma once
#include "FakeAdService.h"
#include "GameWorld.h"

#include "ads/AdSdkManager.h"
#include "engine/core/Log.h"
#include "engine/store/Settings.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace mp::test {

using Pair = std::pair<std::string, std::string>;

class AdsFixture : public ::testing::Test {
protected:
    // Builds the game on `dir` (a fresh folder, so a first launch, when empty); the fakes answer from the first frame on.
    void Launch(std::vector<std::pair<std::string, std::string>> sets = {}, const std::filesystem::path& dir = {},
                bool initSucceeds = true) {
        sets.insert(sets.begin(), {"AdSdkManager.debug", "true"});
        game.reset();
        if (dir.empty()) dirs.push_back(std::make_unique<TempDir>());
        game = std::make_unique<GameWorld>(std::move(sets), dir.empty() ? dirs.back()->Path() : dir);
        auto fakeAds = std::make_unique<FakeAdService>();
        auto fakeBridge = std::make_unique<FakeBridge>();
        ads = fakeAds.get();
        bridge = fakeBridge.get();
        ads->initSucceeds = initSucceeds;
        InstallFakes(*game->world, std::move(fakeAds), std::move(fakeBridge));
        game->Frame();
    }
    AdSdkManager& M() { return *AdSdkManager::Instance(); }
    std::string DebugText() { return M().debugText->text; }
    // A caller that only records.
    void Listen() {
        M().AdsCallBackHandle = [this](const std::string& c, const std::string& m) { heard.emplace_back(c, m); };
    }
    int LoginTime() { return game->world->Prefs().GetInt("logintime", 0); }

    std::vector<std::unique_ptr<TempDir>> dirs;
    std::unique_ptr<GameWorld> game;
    FakeAdService* ads = nullptr;
    FakeBridge* bridge = nullptr;
    std::vector<Pair> heard;
};

} // namespace mp::test
