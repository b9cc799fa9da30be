// MaterialLink: a renderer's slot shows the very material instance of another renderer, or stays as it was.
#include "TestWorld.h"

#include "engine/core/Log.h"
#include "engine/render/MaterialLink.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

namespace mp {
namespace {

// Builds a body and a leg renderer joined by a MaterialLink, runs a frame so that the link takes
// effect, then compares material pointers. Identity matters: a link must share the source
// renderer's own instance, neither a copy nor the shared asset, so that a later texture change
// shows on both. The last tests give the link bad slots or no source and expect an error in the
// log and untouched materials.
std::shared_ptr<Material> Plain(const char* name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    return m;
}

// A body with three materials and a leg with two, the leg's slot 1 linked to the body's slot 2.
class MaterialLinkTest : public ::testing::Test {
protected:
    MaterialLinkTest() {
        body = tw.world.CreateObject("Body")->AddComponent<SkinnedMeshRenderer>();
        body->SetSharedMaterials({Plain("skin"), Plain("details"), Plain("clothes")});
        leg = tw.world.CreateObject("Leg")->AddComponent<MeshRenderer>();
        leg->SetSharedMaterials({Plain("trousers"), Plain("hem")});
        link = leg->Owner().AddComponent<MaterialLink>();
        link->source = Ref<Renderer>(body);
        link->sourceIndex = 2;
        link->targetIndex = 1;
    }
    // The world comes first among the members because the constructor creates the objects in it;
    // the pointers below are only borrowed from it.
    test::TestWorld tw;
    SkinnedMeshRenderer* body;
    MeshRenderer* leg;
    MaterialLink* link;
};

TEST_F(MaterialLinkTest, TheSlotHoldsTheSourcesOwnInstanceBeforeTheFirstFrameEnds) {
    tw.Frame();
    EXPECT_EQ(leg->Materials()[1].get(), body->Materials()[2].get());
    EXPECT_EQ(leg->Materials()[0]->name, "trousers (Instance)") << "the other slots keep their own copies";
    EXPECT_NE(leg->Materials()[1].get(), body->SharedMaterials()[2].get()) << "not the shared asset";
}

TEST_F(MaterialLinkTest, ATextureSetOnTheSourceShowsOnTheLinkedRenderer) {
    tw.Frame();
    auto texture = std::make_shared<Texture>();
    texture->path = "Skins/clothes_2";
    // GetMaterial gives the body's own instance, the one the leg now holds, so no further frame is
    // needed for the change to show.
    body->GetMaterial(2)->SetTexture(Material::kMainTex, texture);
    EXPECT_EQ(leg->DrawMaterials()[1]->GetTexture(Material::kMainTex), texture);
    EXPECT_EQ(body->SharedMaterials()[2]->GetTexture(Material::kMainTex), nullptr) << "the asset itself stays untouched";
}

TEST_F(MaterialLinkTest, SlotsThatDoNotExistAreReportedAndLeaveTheRendererAsItWas) {
    const struct {
        // The body has slots 0 to 2 and the leg 0 to 1, so 3 and 2 are each one past the end; the
        // other two cases try -1 on either side.
        int source, target;
    } cases[] = {{3, 0}, {0, 2}, {-1, 0}, {0, -1}};
    for (const auto& c : cases) {
        // A fresh world per case keeps the fixture's valid link and earlier cases out of the log
        // count.
        test::TestWorld other;
        auto* b = other.world.CreateObject("Body")->AddComponent<SkinnedMeshRenderer>();
        b->SetSharedMaterials({Plain("skin"), Plain("details"), Plain("clothes")});
        auto* l = other.world.CreateObject("Leg")->AddComponent<MeshRenderer>();
        l->SetSharedMaterials({Plain("trousers"), Plain("hem")});
        auto* k = l->Owner().AddComponent<MaterialLink>();
        k->source = Ref<Renderer>(b);
        k->sourceIndex = c.source;
        k->targetIndex = c.target;
        // Capturing has to start before the frame, as the link reports its error during it.
        LogCapture log;
        other.Frame();
        EXPECT_EQ(log.Count(LogLevel::Error), 1) << c.source << " -> " << c.target;
        // Compares each leg slot with each body slot, so a link that landed in the wrong place is
        // caught too.
        for (const auto& m : l->Materials())
            for (const auto& s : b->Materials()) EXPECT_NE(m.get(), s.get()) << c.source << " -> " << c.target;
    }
}

TEST_F(MaterialLinkTest, AMissingSourceIsReported) {
    link->source = Ref<Renderer>();
    LogCapture log;
    tw.Frame();
    EXPECT_TRUE(log.Contains("no source renderer", LogLevel::Error));
    // The slot still gets the leg's own copy of its material, as it would with no link.
    EXPECT_EQ(leg->Materials()[1]->name, "hem (Instance)");
}

} // namespace
} // namespace mp
