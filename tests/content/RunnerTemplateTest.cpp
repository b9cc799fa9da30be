// The runner template: what the character code finds in it, its size and facing, shared skins, hairs, preview.
#include "ContentHelpers.h"

#include "engine/core/Log.h"
#include "engine/render/MaterialLink.h"
#include "engine/render/Texture.h"
#include "engine/scene/Layers.h"

#include <gtest/gtest.h>

namespace mp {
namespace {

using contenttest::DrawnExtent;
using contenttest::Extent;

// Characters are created by the tests through Make and not in the fixture, because some need two
// figures, the preview, a hair, or a log capture running beforehand.
class RunnerTemplate : public ::testing::Test {
protected:
    // Returns null if the template does not load, so callers assert the result. The world owns the
    // object.
    SceneObject* Make(const std::string& path = "Characters/Runner") {
        SceneObject* o = SceneLoader::Instantiate(tw.world, path);
        return o;
    }
    // Gives null both when the path leads nowhere and when the object there has no renderer; root
    // itself must not be null.
    Renderer* RendererAt(SceneObject* root, const std::string& path) {
        SceneObject* o = root->Find(path);
        return o ? o->GetComponent<Renderer>() : nullptr;
    }
    test::TestWorld tw;
};

TEST_F(RunnerTemplate, InstantiatesWithoutAnyErrorOrWarning) {
    // Has to exist before the runner is made, or messages logged while instantiating would be
    // missed.
    LogCapture log;
    SceneObject* runner = Make();
    ASSERT_NE(runner, nullptr);
    // One frame is run so that messages from the components' first update count too.
    tw.Frame();
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0);
    // The counts above do not say what was logged, so the text of each offending line is added to
    // the failure.
    for (const auto& line : log.lines)
        if (line.level >= LogLevel::Warning) ADD_FAILURE() << line.text;
}

TEST_F(RunnerTemplate, HasTheChildrenTheCharacterIsWiredTo) {
    SceneObject* runner = Make();
    ASSERT_NE(runner, nullptr);
    for (const char* path : {"Body", "Body/HeadPoint", "Body/Hips/ArmR/ForeArmR/HandR", "Body/Hips/Head/Hair"})
        EXPECT_NE(runner->Find(path), nullptr) << path;
    // The game rotates and scales "Body" and moves the root; clips must leave both alone.
    EXPECT_EQ(runner->Find("Body")->GetTransform().LocalPosition(), Vec3(0));
    EXPECT_EQ(runner->Find("Body")->GetTransform().LocalScale(), Vec3(1));
}

TEST_F(RunnerTemplate, FirstSkinnedMeshIsTheBodyWithShapesAndSkinSlots) {
    SceneObject* runner = Make();
    ASSERT_NE(runner, nullptr);
    auto* skin = runner->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    // The lookup returns the first skinned mesh in the tree, so another one placed ahead of the
    // torso would be taken for the body. This pins which object is found.
    EXPECT_EQ(&skin->Owner(), runner->Find("Body/Hips/Torso"));
    EXPECT_EQ(skin->GetBlendShapeIndex("thin"), 0);
    EXPECT_EQ(skin->GetBlendShapeIndex("fat"), 1);
    const auto& materials = skin->Materials();
    // The loop below reads slots 2, 3 and 4, so five materials must exist before it runs.
    ASSERT_GE(materials.size(), 5u);
    const char* skins[] = {"Skins/clothes", "Skins/pants", "Skins/shoes"};
    for (size_t i = 0; i < 3; ++i) {
        auto texture = materials[2 + i]->GetTexture(Material::kMainTex);
        ASSERT_NE(texture, nullptr) << "material " << 2 + i;
        EXPECT_EQ(texture->path, skins[i]) << "the runner starts in the skins of these names";
    }
}

TEST_F(RunnerTemplate, LimbsAndHeadFollowTheBodysThinAndFat) {
    SceneObject* runner = Make();
    ASSERT_NE(runner, nullptr);
    auto* body = runner->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_NE(body, nullptr);
    // Listed by path so that a part that is missing, or has lost its skinned renderer, fails. A
    // walk over the renderers that exist would simply skip it.
    const char* const parts[] = {"Body/Hips/Head", "Body/Hips/ArmL", "Body/Hips/ArmR", "Body/Hips/ArmL/ForeArmL",
                                 "Body/Hips/ArmR/ForeArmR", "Body/Hips/ArmL/ForeArmL/HandL", "Body/Hips/ArmR/ForeArmR/HandR",
                                 "Body/Hips/LegL", "Body/Hips/LegR", "Body/Hips/LegL/ShinL", "Body/Hips/LegR/ShinR"};
    // Every skinned part but the body follows it, so the game shaping the body shapes them all.
    for (SkinnedMeshRenderer* r : runner->GetComponentsInChildren<SkinnedMeshRenderer>())
        if (r != body) EXPECT_EQ(r->weightSource.Get(), body) << r->Owner().Path();
    // The two shapes get different weights in each round, so a part that swapped thin and fat
    // would be noticed.
    for (auto [thin, fat] : {std::pair{80.0f, 0.0f}, std::pair{0.0f, 100.0f}}) {
        // Only the body is written to, and no frame runs before the parts are read, so they have
        // to follow at once.
        body->SetBlendShapeWeight(0, thin);
        body->SetBlendShapeWeight(1, fat);
        for (const char* path : parts) {
            SceneObject* o = runner->Find(path);
            ASSERT_NE(o, nullptr) << path;
            auto* part = o->GetComponent<SkinnedMeshRenderer>();
            ASSERT_NE(part, nullptr) << path;
            EXPECT_EQ(part->GetBlendShapeWeight(0), thin) << path;
            EXPECT_EQ(part->GetBlendShapeWeight(1), fat) << path;
            // A pointer comparison: a shaped part draws a mesh of its own, and getting the shared
            // asset back would mean it is drawn neutral.
            EXPECT_NE(part->DeformedMesh(), part->mesh.get()) << path << " is drawn shaped";
        }
    }
}

TEST_F(RunnerTemplate, SleevesLegsAndShoesWearTheBodysOwnSkinMaterials) {
    SceneObject* runner = Make();
    ASSERT_NE(runner, nullptr);
    // Runs a frame so that set-up done by the template's components is in place before materials
    // are compared.
    tw.Frame();
    auto* skin = runner->GetComponentInChildren<SkinnedMeshRenderer>();
    ASSERT_NE(skin, nullptr);
    const struct {
        const char* path;
        // Index into the torso's materials: 2 for clothes, 3 for trousers, 4 for shoes, the order
        // checked in the skin slot test above.
        size_t bodySlot;
    } cases[] = {
        {"Body/Hips/ArmL", 2},
        {"Body/Hips/ArmR", 2},
        {"Body/Hips/LegL", 3},
        {"Body/Hips/LegL/ShinL", 3},
        {"Body/Hips/LegR/ShinR", 3},
        {"Body/Hips/LegR/ShinR/FootR", 4},
        {"Body/Hips/LegL/ShinL/FootL", 4},
    };
    for (const auto& c : cases) {
        Renderer* r = RendererAt(runner, c.path);
        ASSERT_NE(r, nullptr) << c.path;
        // Compares the material objects themselves. An equal copy would look right now but would
        // miss the next change of texture. at() throws on an empty list where [] would read past
        // its end.
        EXPECT_EQ(r->Materials().at(0).get(), skin->Materials()[c.bodySlot].get()) << c.path;
    }
    // Dressing the body (a new texture on its material) dresses the legs in the same frame.
    auto texture = LoadAsset<Texture>("Skins/pants_2");
    ASSERT_NE(texture, nullptr);
    // No frame runs between this and the check, so the leg must see the new texture through the
    // shared material itself.
    skin->GetMaterial(3)->SetTexture(Material::kMainTex, texture);
    EXPECT_EQ(RendererAt(runner, "Body/Hips/LegR")->Materials()[0]->GetTexture(Material::kMainTex), texture);
}

TEST_F(RunnerTemplate, TwoCharactersKeepTheirOwnSkins) {
    SceneObject* a = Make();
    SceneObject* b = Make("Characters/Preview");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    tw.Frame();
    auto* skinA = a->GetComponentInChildren<SkinnedMeshRenderer>();
    auto* skinB = b->GetComponentInChildren<SkinnedMeshRenderer>();
    // Only the second figure is dressed. If the two shared one material, the first would turn up
    // in "Skins/clothes_3" as well.
    skinB->GetMaterial(2)->SetTexture(Material::kMainTex, LoadAsset<Texture>("Skins/clothes_3"));
    // The link must lead to the figure's own torso, not to the first torso found in the world.
    EXPECT_EQ(RendererAt(a, "Body/Hips/ArmL")->Materials()[0].get(), skinA->Materials()[2].get());
    EXPECT_EQ(RendererAt(a, "Body/Hips/ArmL")->Materials()[0]->GetTexture(Material::kMainTex)->path, "Skins/clothes");
    EXPECT_EQ(RendererAt(b, "Body/Hips/ArmL")->Materials()[0]->GetTexture(Material::kMainTex)->path, "Skins/clothes_3");
}

TEST_F(RunnerTemplate, StandsOnItsFeetAboutOnePointEightTallFacingForward) {
    SceneObject* runner = Make();
    ASSERT_NE(runner, nullptr);
    // Covers the whole figure in the template's own pose, as nothing has been played on it here.
    const Extent all = DrawnExtent(*runner);
    EXPECT_NEAR(all.min.y, 0.0f, 0.03f) << "feet on the ground";
    EXPECT_GT(all.max.y, 1.7f);
    EXPECT_LT(all.max.y, 1.95f);
    // The face (eyes and smile, the head's dark submesh) is on the +Z side of the head.
    Renderer* head = RendererAt(runner, "Body/Hips/Head");
    ASSERT_NE(head, nullptr);
    const Mesh& mesh = *head->mesh;
    ASSERT_GE(mesh.SubMeshCount(), 2u);
    const SubMesh face = mesh.GetSubMesh(1);
    Vec3 sum(0);
    // Averages over the index list, so a vertex used by several triangles weighs more. That is
    // close enough to tell which side of the head the face is on.
    for (uint32_t i = face.indexStart; i < face.indexStart + face.indexCount; ++i) sum += mesh.positions[mesh.indices[i]];
    const Vec3 centre = head->GetTransform().TransformPoint(sum / float(face.indexCount));
    // The middle of the head's bounds is the reference because its joint sits at the neck. Both
    // points go through the same transform, so they are compared in one space.
    const Vec3 headMiddle = head->GetTransform().TransformPoint(mesh.ComputeBounds().Center());
    EXPECT_GT(centre.z - headMiddle.z, 0.15f);
    // The food panel's point is well above the head and goes with the body's scale.
    SceneObject* point = runner->Find("Body/HeadPoint");
    EXPECT_GT(point->GetTransform().Position().y, all.max.y + 0.5f);
    // Being a direct child of "Body" is what makes the point move and scale along with it.
    EXPECT_EQ(point->Parent(), runner->Find("Body"));
}

TEST_F(RunnerTemplate, OnlyTheBodyDropsTheBlobShadow) {
    SceneObject* runner = Make();
    ASSERT_NE(runner, nullptr);
    std::vector<std::string> casters;
    for (Renderer* r : runner->GetComponentsInChildren<Renderer>())
        if (r->castShadow) casters.push_back(r->Owner().Name());
    // Comparing the whole list catches a second caster as well as a missing one.
    EXPECT_EQ(casters, std::vector<std::string>{"Torso"});
}

TEST_F(RunnerTemplate, EveryRendererHasAMaterialPerSubmesh) {
    for (const char* path : {"Characters/Runner", "Characters/Preview", "Hairs/hair_1", "Hairs/hair_2", "Hairs/hair_3",
                             "Hairs/hair_4", "Hairs/hair_5", "Hairs/hair_6", "Hairs/hair_7", "Hairs/hair_8"}) {
        SceneObject* o = Make(path);
        ASSERT_NE(o, nullptr) << path;
        for (Renderer* r : o->GetComponentsInChildren<Renderer>()) {
            ASSERT_NE(r->mesh, nullptr) << path;
            // The counts must match exactly: a surplus material fails like a missing one, and the
            // loop below then rejects empty slots.
            EXPECT_EQ(r->SharedMaterials().size(), r->mesh->SubMeshCount()) << path << " " << r->Owner().Path();
            for (const auto& m : r->SharedMaterials()) EXPECT_NE(m, nullptr) << path;
        }
    }
}

TEST_F(RunnerTemplate, EveryHairSitsOnTheHead) {
    SceneObject* runner = Make();
    ASSERT_NE(runner, nullptr);
    SceneObject* hairPoint = runner->Find("Body/Hips/Head/Hair");
    // Measured once from the head's own renderer, before this test attaches any hair, so all eight
    // are held against the same numbers.
    const Extent head = DrawnExtent(*RendererAt(runner, "Body/Hips/Head"));
    for (int i = 1; i <= 8; ++i) {
        const std::string path = "Hairs/hair_" + std::to_string(i);
        SceneObject* hair = SceneLoader::Instantiate(tw.world, path, hairPoint);
        ASSERT_NE(hair, nullptr) << path;
        // The preview puts the hair's own object on its layer, so the hair's renderer must be on that object.
        EXPECT_NE(hair->GetComponent<Renderer>(), nullptr) << path;
        const Extent e = DrawnExtent(*hair);
        EXPECT_GT(e.max.y, head.max.y) << path << " covers the top of the head";
        EXPECT_GT(e.min.y, head.min.y - 0.35f) << path << " stays above the shoulders' line";
        EXPECT_LT(e.max.y - head.max.y, 0.35f) << path;
        // Takes the larger overhang of the two sides. For a head from -0.2 to 0.2 and hair from
        // -0.35 to 0.3 these are 0.15 and 0.1, which passes.
        EXPECT_LT(std::max(e.max.x - head.max.x, head.min.x - e.min.x), 0.2f) << path << " is about as wide as the head";
        // Removed before the next round, so no two of these hairs sit on the head together.
        tw.world.DestroyNow(hair);
    }
}

TEST_F(RunnerTemplate, PreviewIsTheSameFigureOnTheInterfaceLayer) {
    SceneObject* preview = Make("Characters/Preview");
    ASSERT_NE(preview, nullptr);
    const int ui = Layers::NameToLayer("UI");
    // A walk with an explicit stack over the entire tree, because every object holds its own layer
    // and the root's says nothing about its children.
    std::vector<SceneObject*> stack{preview};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        // Popped before the children are pushed; afterwards it would remove a child instead.
        stack.pop_back();
        EXPECT_EQ(o->Layer(), ui) << o->Path();
        for (const auto& c : o->Children()) stack.push_back(c.get());
    }
    SceneObject* runner = Make();
    // Only the number of renderers is compared, which shows a part added to one template and
    // forgotten in the other.
    EXPECT_EQ(runner->GetComponentsInChildren<Renderer>().size(), preview->GetComponentsInChildren<Renderer>().size());
    EXPECT_NE(preview->Find("Body/Hips/Head/Hair"), nullptr);
    // Unlike the runner, where the torso casts, the preview has no caster at all.
    for (Renderer* r : preview->GetComponentsInChildren<Renderer>()) EXPECT_FALSE(r->castShadow) << r->Owner().Path();
}

} // namespace
} // namespace mp
