// Pictures decoded on threads while the game starts: what a caller waits for is there when it returns,
// every picture is handed over once, broken files say so, and a scene lists the pictures it shows now
// before the others.
#include "TestWorld.h"

#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "engine/scene/World.h"
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

#ifdef MP_HAVE_SDL
#include "platform/sdl/RenderTarget.h"
#include "platform/sdl/TextureCache.h"

#include <map>

using namespace mp;

namespace {

// Writes small one-colour PNG files and checks how they come back from the threaded decoder, and
// in what order a scene asks for them. A list of files, each paired with a flag for whether its
// texture repeats, is what the scene listing produces and the decoder consumes. Because decoding
// runs in the background, the tests do not assume which pictures are ready early. They gather
// every batch and judge the totals at the end. The scene test needs no decoder: it looks only at
// the list and at the count that splits it.
class PictureDecoderTest : public ::testing::Test {
protected:
    // A plain picture of `grey` (0..255), w x h pixels.
    std::filesystem::path Write(const std::string& name, int w, int h, uint8_t grey) {
        Pixels p;
        p.width = w;
        p.height = h;
        for (int i = 0; i < w * h; ++i) p.rgba.insert(p.rgba.end(), {grey, grey, grey, 255});
        std::string error;
        const auto file = dir.Path() / (name + ".png");
        EXPECT_TRUE(SavePng(p, file, error)) << error;
        return file;
    }
    test::TempDir dir;
};

TEST_F(PictureDecoderTest, WhatIsWaitedForIsDecodedAndEveryPictureIsHandedOverOnce) {
    struct Case {
        const char* name;
        int w, h;
        uint8_t grey;
    };
    // Every picture has its own grey, so a result filed under the wrong name is noticed. The sizes
    // include odd ones (3 x 5), a single pixel and one that is not square.
    const Case cases[] = {{"a", 64, 64, 10}, {"b", 3, 5, 60}, {"c", 128, 32, 110}, {"d", 1, 1, 160}, {"e", 200, 100, 210}, {"f", 16, 16, 250}};
    PictureFiles files;
    std::map<std::string, const Case*> byFile;
    for (const Case& c : cases) {
        // Only "c" is marked as repeating, so the flag must travel with its own file.
        files.emplace_back(Write(c.name, c.w, c.h, c.grey), c.name[0] == 'c');
        byFile[files.back().first.string()] = &c;
    }
    // Left out of byFile on purpose: check() takes a file it does not find there as one that must
    // fail with an error text.
    files.emplace_back(dir.Path() / "missing.png", false);

    PictureDecoder decoder(files);
    std::map<std::string, int> handed;
    // Counts each picture by path and compares it with its case. A failed ASSERT leaves only this
    // lambda, not the test, and the rest of that batch then goes uncounted.
    auto check = [&](const std::vector<DecodedPicture>& batch) {
        for (const DecodedPicture& p : batch) {
            ++handed[p.file.string()];
            const auto it = byFile.find(p.file.string());
            if (it == byFile.end()) {
                EXPECT_FALSE(p.ok) << p.file;
                EXPECT_FALSE(p.error.empty()) << p.file;
                continue;
            }
            const Case& c = *it->second;
            ASSERT_TRUE(p.ok) << c.name << ": " << p.error;
            EXPECT_EQ(p.repeat, c.name[0] == 'c') << c.name;
            ASSERT_FALSE(p.sizes.empty());
            EXPECT_EQ(p.sizes[0], std::make_pair(c.w, c.h)) << c.name;
            // The picture is one plain colour, so the first byte of the full-size level stands for
            // all of it.
            EXPECT_EQ(p.levels[0][0], c.grey) << c.name;
            // For the 1 x 1 picture the first and the last level are the same one.
            EXPECT_EQ(p.sizes.back(), std::make_pair(1, 1)) << c.name << ": the mipmaps go down to one pixel";
        }
    };

    // Asks for two pictures out of list order and for one the decoder was never given, which must
    // not keep the call waiting. The batch may hold more than was asked for, so only the presence
    // of the two is checked.
    const std::vector<DecodedPicture> first = decoder.Take({files[4], files[1], {dir.Path() / "not-asked.png", false}});
    check(first);
    EXPECT_EQ(handed.count(files[4].first.string()), 1u) << "waited for, so there";
    EXPECT_EQ(handed.count(files[1].first.string()), 1u) << "waited for, so there";
    check(decoder.TakeReady());
    // Waits for whatever the two calls before left over. Pictures already handed over are asked
    // for again here and must not come back.
    check(decoder.Take(files));
    EXPECT_TRUE(decoder.Finished());
    EXPECT_TRUE(decoder.TakeReady().empty());
    // Seven files went in, so seven names must come out: a missing one, or an entry for
    // not-asked.png, would change the count.
    ASSERT_EQ(handed.size(), files.size());
    for (const auto& [file, times] : handed) EXPECT_EQ(times, 1) << file;
}

TEST_F(PictureDecoderTest, NothingToDecodeIsFinishedAtOnce) {
    PictureDecoder decoder({});
    EXPECT_TRUE(decoder.Finished());
    // Waiting for nothing has to return at once, with no picture to wake the caller.
    EXPECT_TRUE(decoder.Take({}).empty());
}

TEST_F(PictureDecoderTest, TheSceneListsWhatItShowsNowFirst) {
    World world;
    auto sprite = [&](const std::string& name) { return Sprite::LoadFromFile(Write(name, 4, 4, 100), "UI/" + name); };
    auto image = [&](const char* name, SceneObject* parent, const std::string& file) {
        SceneObject* o = world.CreateObject(name, parent);
        o->AddComponent<Image>()->sprite = sprite(file);
        return o;
    };
    image("Shown", nullptr, "shown");
    SceneObject* panel = image("Panel", nullptr, "panel");
    image("InPanel", panel, "inPanel");
    // Hides the panel's own picture and that of its child, though the child itself stays active.
    panel->SetActive(false);
    // Here the object stays active and only the component is off, which must count as hidden too.
    image("Disabled", nullptr, "disabled")->GetComponent<Image>()->SetEnabled(false);
    image("AlsoHidden", panel, "shown");  // shown elsewhere: listed once, with the shown ones
    SceneObject* box = world.CreateObject("Box");
    auto* renderer = box->AddComponent<MeshRenderer>();
    auto material = std::make_shared<Material>();
    // The expected list wants this material texture marked as repeating, and the sprites not.
    material->SetTexture(Material::kMainTex, Texture::LoadFromFile(Write("road", 4, 4, 50), "Textures/road"));
    renderer->SetSharedMaterials({material});

    size_t shown = 0;
    const PictureFiles files = ScenePictureFiles(world, &shown);
    // Names in one stretch of the list, sorted, because only the split between shown and hidden is
    // promised, not the order inside either part.
    auto names = [&](size_t from, size_t to) {
        std::vector<std::string> out;
        for (size_t i = from; i < to; ++i) out.push_back(files[i].first.stem().string() + (files[i].second ? " repeats" : ""));
        std::sort(out.begin(), out.end());
        return out;
    };
    // An ASSERT, since the count is used below as an index into the list.
    ASSERT_EQ(shown, 2u);
    EXPECT_EQ(names(0, shown), (std::vector<std::string>{"road repeats", "shown"}));
    EXPECT_EQ(names(shown, files.size()), (std::vector<std::string>{"disabled", "inPanel", "panel"}));
}

} // namespace
#endif
