// Every packaged template built from its prepared form gives what its JSON gives, in the real game.
#include "ContentHelpers.h"
#include "GameWorld.h"
#include "TreeCompare.h"

#include "engine/assets/SceneLoader.h"

#include <gtest/gtest.h>

namespace mp {
namespace {

TEST(PreparedTemplateContent, EveryPackagedTemplateBuildsFromItsPreparedFormAsFromItsJson) {
    // Two copies in each world, so both worlds run the same hooks in the same order; the second copies are
    // compared: read from JSON in one world, built from the prepared form in the other.
    test::GameWorld fromJson, prepared;
    fromJson.world->Assets().SetPrepareTemplates(false);
    int compared = 0;
    for (const char* folder : {"Elements", "Characters", "Effects", "UIPrefabs"}) {
        for (const std::string& path : contenttest::PackagedAssets(folder, ".json")) {
            SCOPED_TRACE(path);
            SceneObject* second[2] = {nullptr, nullptr};
            test::GameWorld* worlds[2] = {&fromJson, &prepared};
            for (int w = 0; w < 2; ++w) {
                auto scope = worlds[w]->Use();
                World& world = *worlds[w]->world;
                auto asset = LoadAsset<TemplateAsset>(path);
                if (!asset) continue;  // not an object tree
                SceneObject* probe = world.CreateObject("Probe");
                SceneLoader::Instantiate(world, *asset, probe);
                EXPECT_EQ(asset->IsPrepared(), w == 1) << "a packaged template logs nothing, so it is prepared";
                second[w] = SceneLoader::Instantiate(world, *asset, probe);
            }
            if (!second[0] && !second[1]) continue;
            ASSERT_NE(second[0], nullptr);
            ASSERT_NE(second[1], nullptr);
            test::ExpectSameTree(*second[0], *second[1]);
            std::vector<std::string> colliders[2];
            for (int w = 0; w < 2; ++w) {
                auto scope = worlds[w]->Use();
                colliders[w] = test::CollidersOf(*worlds[w]->world, *second[w]);
                worlds[w]->world->DestroyNow(second[w]->Parent());
            }
            EXPECT_EQ(colliders[0], colliders[1]);
            ++compared;
        }
    }
    EXPECT_GT(compared, 20) << "the road pieces, pickups, obstacles, effects and the runner";
}

} // namespace
} // namespace mp
