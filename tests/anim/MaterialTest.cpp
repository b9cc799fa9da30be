// Materials and mesh renderers: the material file format, texture properties, and renderer-owned copies.
#include "TestWorld.h"

#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Primitives.h"
#include "util/Checksums.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace mp {
namespace {

using Json = nlohmann::json;

// The first bytes of a PNG of the given size: signature and header chunk, which is all a texture reads.
void WritePngHeader(const std::filesystem::path& file, uint32_t width, uint32_t height) {
    std::filesystem::create_directories(file.parent_path());
    // The eight signature bytes, then the header chunk's length, 13, as a big-endian number, then
    // its type.
    std::vector<uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // PNG stores numbers with the highest byte first, so a width of 64 goes out as 0, 0, 0, 64.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
    // Bit depth 8, colour type 6 (RGBA), then the compression, filter and interlace methods, all
    // 0. With the 8 bytes of width and height these fill the 13 bytes the length promised.
    b.insert(b.end(), {8, 6, 0, 0, 0});
    // The checksum covers the chunk's type and data but not its length, so it starts at byte 12 (8
    // signature + 4 length) and runs over 29 - 12 = 17 bytes.
    const uint32_t crc = Crc32(b.data() + 12, b.size() - 12);
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(crc >> shift));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// An asset tree with two skin textures and a body material.
class MaterialTest : public ::testing::Test {
protected:
    MaterialTest() {
        WritePngHeader(root.Path() / "Skins/clothes.png", 64, 32);
        WritePngHeader(root.Path() / "Skins/clothes_2.png", 128, 128);
        Write("Materials/body.mat.json",
              R"({"shader": "lit", "color": "#FF8000", "mainTexture": "Skins/clothes", "mainTextureScale": [2, 1]})");
        world = std::make_unique<test::TestWorld>(root.Path());
    }
    void Write(const std::string& relative, const std::string& text) {
        const auto file = root.Path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    MeshRenderer* MakeRenderer(const std::string& name, size_t materials) {
        auto* r = world->world.CreateObject(name)->AddComponent<MeshRenderer>();
        r->mesh = Primitives::Box();
        // Fills the list with copies of one pointer: all slots start on the same asset, so slots
        // that differ later can only come from the renderer's own copying.
        r->SetSharedMaterials(std::vector<std::shared_ptr<Material>>(materials, LoadAsset<Material>("Materials/body")));
        return r;
    }

    // Members are destroyed in reverse order, so the world goes before the folder it was built on.
    // Keep root first.
    test::TempDir root;
    std::unique_ptr<test::TestWorld> world;
};

TEST_F(MaterialTest, MaterialFilesGiveShaderColourTextureAndPlacement) {
    auto body = LoadAsset<Material>("Materials/body");
    ASSERT_TRUE(body);
    EXPECT_EQ(body->path, "Materials/body");
    EXPECT_EQ(body->shader, ShaderKind::Lit);
    EXPECT_FLOAT_EQ(body->color.r, 1);
    // "#FF8000" has green 0x80 = 128, and 128 / 255 is about 0.502, not exactly a half.
    EXPECT_NEAR(body->color.g, 128 / 255.0f, 1e-6f);
    ASSERT_TRUE(body->Main().texture);
    EXPECT_EQ(body->Main().texture->path, "Skins/clothes");
    EXPECT_EQ(body->Main().texture->width, 64);
    EXPECT_EQ(body->GetTextureScale("_MainTex"), Vec2(2, 1));
    EXPECT_EQ(body->GetTextureOffset("_MainTex"), Vec2(0, 0));
    EXPECT_FALSE(LoadAsset<TextAsset>("Materials/body")) << "a material is not plain JSON";
    EXPECT_FALSE(LoadAsset<Material>("Materials/none"));
}

TEST_F(MaterialTest, BrokenMaterialFilesLoadAsNothingAndAreLogged) {
    const struct {
        const char* file;
        const char* text;
        const char* reason;
    } cases[] = {
        {"Materials/a", R"({"shader": "toon"})", "shader"},
        {"Materials/b", R"({"mainTexture": "Skins/none"})", "no texture at \"Skins/none\""},
        {"Materials/c", R"({"colour": [1, 0, 0]})", "unknown key"},
        {"Materials/d", R"({"color": [1, 0]})", "color"},
        {"Materials/e", R"({"mainTextureOffset": [0]})", "mainTextureOffset"},
    };
    // The world already exists here, so the loader has to find files written after it was set up.
    for (const auto& c : cases) Write(std::string(c.file) + ".mat.json", c.text);
    for (const auto& c : cases) {
        // One capture per case, so a message logged for an earlier file cannot satisfy a later
        // check.
        LogCapture log;
        EXPECT_FALSE(LoadAsset<Material>(c.file)) << c.text;
        EXPECT_TRUE(log.Contains(c.reason, LogLevel::Error)) << c.text;
    }
}

TEST(MaterialKindTest, ShaderKindsReadByName) {
    const struct {
        const char* name;
        ShaderKind kind;
    } cases[] = {{"lit", ShaderKind::Lit}, {"unlit", ShaderKind::Unlit}, {"transparent", ShaderKind::Transparent}, {"sprite", ShaderKind::Sprite}};
    for (const auto& c : cases) {
        // The outer list holds pairs that start with a string, which nlohmann turns into an
        // object; the four numbers become an array. No texture is named, so the case needs no
        // asset folder.
        auto m = Material::FromJson(Json{{"shader", c.name}, {"color", {0.5, 0.5, 0.5, 0.25}}}, "Materials/x");
        EXPECT_EQ(m->shader, c.kind) << c.name;
        EXPECT_FLOAT_EQ(m->color.a, 0.25f);
        EXPECT_STREQ(ShaderKindName(c.kind), c.name);
    }
}

TEST(MaterialPropertyTest, TexturePropertiesByNameWithOffsetAndScale) {
    Material m;
    // HasTexture tells whether the property exists, not whether a texture is set: here it is true
    // while GetTexture gives null.
    EXPECT_TRUE(m.HasTexture("_MainTex")) << "every material has a main texture slot";
    EXPECT_FALSE(m.GetTexture("_MainTex"));
    EXPECT_FALSE(m.HasTexture("_DetailTex"));
    // A property that is missing reads as neutral placement, offset 0 and scale 1, which leaves
    // texture coordinates as they are.
    EXPECT_EQ(m.GetTextureOffset("_DetailTex"), Vec2(0, 0));
    EXPECT_EQ(m.GetTextureScale("_DetailTex"), Vec2(1, 1));
    m.SetTextureOffset("_MainTex", {0, -0.25f});
    EXPECT_EQ(m.Main().offset, Vec2(0, -0.25f));
    m.SetTextureScale("_DetailTex", {4, 4});
    EXPECT_TRUE(m.HasTexture("_DetailTex")) << "setting a property the material lacks adds it";
    EXPECT_EQ(m.GetTextureOffset("_MainTex"), Vec2(0, -0.25f)) << "properties are kept apart";
}

TEST_F(MaterialTest, ScrollingTheMainTextureOffsetFrameByFrame) {
    // A slow floor moves v by -speed * dt each frame.
    auto* floor = MakeRenderer("Floor", 1);
    // Asking for a material makes the renderer's own copy. The pointer is kept over all the
    // frames, so the checks after the loop also show that a later ask returns that same copy.
    Material* mat = floor->GetMaterial(0);
    float v = 0;
    for (int i = 0; i < 8; ++i) {
        // 0.125 is a power of two, so eight steps add up to -1 without rounding.
        v -= 1.0f * 0.125f;
        mat->SetTextureOffset(Material::kMainTex, {0, v});
    }
    EXPECT_FLOAT_EQ(floor->GetMaterial(0)->GetTextureOffset("_MainTex").y, -1);
    EXPECT_EQ(floor->GetMaterial(0)->GetTextureScale("_MainTex"), Vec2(2, 1)) << "the scale stays as the file gave it";
    EXPECT_EQ(LoadAsset<Material>("Materials/body")->GetTextureOffset("_MainTex"), Vec2(0, 0));
}

TEST_F(MaterialTest, ARendererChangesItsOwnCopiesAndLeavesTheSharedAssetAlone) {
    auto shared = LoadAsset<Material>("Materials/body");
    auto* runner = MakeRenderer("Runner", 5);
    auto* preview = MakeRenderer("Preview", 5);
    EXPECT_FALSE(runner->HasOwnMaterials());
    EXPECT_EQ(runner->DrawMaterials()[2], shared) << "until asked for, it draws with the shared asset";

    // This call makes the copies, so the checks on the uncopied state have to stand before it.
    const auto& own = runner->Materials();
    ASSERT_EQ(own.size(), 5u);
    EXPECT_TRUE(runner->HasOwnMaterials());
    EXPECT_NE(own[2], shared);
    EXPECT_NE(own[2], own[3]) << "each slot is a copy of its own";
    // Compares pointers: a copied material refers to the same texture object, and only the
    // material itself is duplicated.
    EXPECT_EQ(own[2]->Main().texture, shared->Main().texture) << "copies start out equal";
    EXPECT_EQ(own[2]->path, "Materials/body");

    auto clothes2 = LoadAsset<Texture>("Skins/clothes_2");
    ASSERT_TRUE(clothes2);
    runner->GetMaterial(2)->SetTexture("_MainTex", clothes2);
    runner->GetMaterial(3)->color = Color(0, 0, 1);
    EXPECT_EQ(runner->Materials()[2]->GetTexture("_MainTex"), clothes2) << "the same copies on every ask";
    EXPECT_EQ(runner->DrawMaterials()[2]->GetTexture("_MainTex"), clothes2);
    EXPECT_EQ(shared->GetTexture("_MainTex")->path, "Skins/clothes") << "the shared asset is untouched";
    EXPECT_FLOAT_EQ(shared->color.b, 0);
    EXPECT_EQ(LoadAsset<Material>("Materials/body"), shared);
    // The copies of preview are first made here, after runner's changes, so a change leaking into
    // the shared asset would show in them too.
    EXPECT_EQ(preview->GetMaterial(2)->GetTexture("_MainTex")->path, "Skins/clothes") << "another renderer is untouched";
    // Five slots run from 0 to 4, so slot 7 gives null instead of reading past the list.
    EXPECT_EQ(runner->GetMaterial(7), nullptr);
}

TEST_F(MaterialTest, NewSharedMaterialsDropTheOldCopies) {
    auto* r = MakeRenderer("Box", 1);
    r->GetMaterial(0)->color = Color(1, 0, 0);
    auto other = std::make_shared<Material>();
    other->color = Color(0, 1, 0);
    r->SetSharedMaterials({other});
    EXPECT_FALSE(r->HasOwnMaterials());
    // Green is 0 in the old red copy and 1 in the new material, so 1 shows that the copy was made
    // afresh from the new one.
    EXPECT_FLOAT_EQ(r->GetMaterial(0)->color.g, 1);
}

TEST_F(MaterialTest, RenderersReadMeshMaterialsAndShadowFlagsFromData) {
    Write("Meshes/tri.mesh.json", R"({"vertices": [{"p": [0, 0, 0]}, {"p": [0, 1, 0]}, {"p": [1, 0, 0]}], "indices": [0, 1, 2]})");
    const Json tree = Json::parse(R"({"name": "Rock", "components": [{"type": "MeshRenderer", "mesh": "Meshes/tri",
        "materials": ["Materials/body", "Materials/body"], "castShadow": false}]})");
    SceneObject* rock = SceneLoader::BuildTree(world->world, tree, "rock.json", nullptr);
    world->world.Awaken(rock);
    auto* r = rock->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->mesh);
    EXPECT_EQ(r->mesh->path, "Meshes/tri");
    EXPECT_EQ(r->SharedMaterials().size(), 2u);
    EXPECT_FALSE(r->castShadow);
    EXPECT_TRUE(r->receiveShadow);

    const Json bad = Json::parse(R"({"name": "Bad", "components": [{"type": "MeshRenderer", "materials": ["Materials/none"]}]})");
    // A component naming a missing material makes the whole build throw, whereas LoadAsset on the
    // same path just returns null. "bad.json" is only a label here; no such file is written.
    EXPECT_THROW(SceneLoader::BuildTree(world->world, bad, "bad.json", nullptr), LoadError);
}

} // namespace
} // namespace mp
