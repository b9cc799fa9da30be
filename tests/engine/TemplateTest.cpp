// Templates from JSON: fields, relative references, naming of copies, placement, nesting and load errors.
#include "TestWorld.h"

#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/scene/Layers.h"

#include <gtest/gtest.h>

using namespace mp;

namespace {
class Linker : public Component {
    MP_COMPONENT(Linker)
public:
    float speed = 1;
    Ref<SceneObject> part;
    Ref<Linker> partLinker;
    std::vector<std::string> names;
    bool createdWithRefs = false;
    template <class V>
    void Fields(V& v) {
        v("speed", speed);
        v("part", part);
        v("partLinker", partLinker);
        v("names", names);
    }
    // References are resolved before any hook runs.
    void OnCreate() override { createdWithRefs = static_cast<bool>(part); }
};
} // namespace
MP_REGISTER_COMPONENT(Linker);

namespace {
class TemplateTest : public ::testing::Test {
protected:
    TemplateTest() : tw(MP_TEST_FIXTURES) {}
    test::TestWorld tw;
};
} // namespace

TEST_F(TemplateTest, InstantiateResolvesRelativeReferencesInsideTheCopy) {
    SceneObject* parent = tw.world.CreateObject("Road");
    SceneObject* a = Instantiate("Elements/Lift", parent);
    SceneObject* b = Instantiate("Elements/Lift", parent);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Name(), "Lift(Clone)");
    EXPECT_EQ(a->Tag(), "MyLiftingBox");
    EXPECT_EQ(a->Layer(), Layers::NameToLayer("CameraRay"));
    auto* la = a->GetComponent<Linker>();
    auto* lb = b->GetComponent<Linker>();
    EXPECT_FLOAT_EQ(la->speed, 2.5f);
    EXPECT_EQ(la->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(la->part.Get(), a->Find("Model/Lifting"));
    EXPECT_EQ(lb->part.Get(), b->Find("Model/Lifting")) << "each copy points into itself";
    EXPECT_EQ(la->partLinker.Get(), a->Find("Model/Lifting")->GetComponent<Linker>());
    EXPECT_TRUE(la->createdWithRefs);
    EXPECT_EQ(a->Find("Model/Lifting")->GetComponent<Linker>()->part.Get(), a) << "\".\" is the template root";
    EXPECT_FLOAT_EQ(a->Find("Model/Lifting")->GetComponent<Linker>()->speed, 1.0f) << "defaults stay";
}

TEST_F(TemplateTest, PlacementIsLocalToTheParentOrKeptInTheWorld) {
    SceneObject* parent = tw.world.CreateObject("Road");
    parent->GetTransform().SetPosition({100, 0, 0});
    SceneObject* local = Instantiate("Elements/Lift", parent, false);
    SceneObject* world = Instantiate("Elements/Lift", parent, true);
    EXPECT_FLOAT_EQ(local->GetTransform().Position().x, 100.0f);
    EXPECT_FLOAT_EQ(local->GetTransform().Position().z, 5.0f);
    EXPECT_FLOAT_EQ(world->GetTransform().Position().x, 0.0f);
    EXPECT_EQ(world->Parent(), parent);
}

TEST_F(TemplateTest, NestedTemplatesTakeTheirEntryOverrides) {
    SceneObject* outer = Instantiate("Elements/Outer");
    ASSERT_NE(outer, nullptr);
    SceneObject* inner = outer->Find("Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_FLOAT_EQ(inner->GetTransform().LocalPosition().x, 1.0f);
    EXPECT_EQ(inner->GetComponent<Linker>()->part.Get(), inner->Find("Model/Lifting"));
}

TEST_F(TemplateTest, BrokenTemplatesLogTheFileAndFieldAndGiveNothing) {
    struct Case {
        const char* path;
        const char* message;
    };
    const Case cases[] = {
        {"Elements/BadField", ": /Bad/Linker: unknown field \"sped\""},
        {"Elements/BadType", ": /Bad/Linker.speed: expected a number"},
        {"Elements/BadRef", ": /Bad/Linker.part: no object at \"Missing/Child\""},
        {"Elements/BadDeepType", ": /Bad/Arm/Hand/Linker.speed: expected a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture capture;
        const size_t rootsBefore = tw.world.Roots().size();
        EXPECT_EQ(Instantiate(c.path), nullptr);
        EXPECT_TRUE(capture.Contains(c.message, LogLevel::Error)) << (capture.lines.empty() ? "" : capture.lines.back().text);
        EXPECT_TRUE(capture.Contains(std::string(c.path).substr(9) + ".json", LogLevel::Error)) << "names the file";
        EXPECT_EQ(tw.world.Roots().size(), rootsBefore) << "a half-built copy is removed";
    }
}

TEST_F(TemplateTest, MissingTemplateIsSkippedAndTheSecondAskIsACacheHit) {
    EXPECT_EQ(Instantiate("Elements/Nope"), nullptr);
    const int reads = AssetDatabase::Get().DiskReads();
    Instantiate("Elements/Lift");
    Instantiate("Elements/Lift");
    EXPECT_EQ(AssetDatabase::Get().DiskReads(), reads + 1);
}

TEST_F(TemplateTest, OverridesSetDeclaredFieldsByTypeOrPath) {
    SceneObject* a = Instantiate("Elements/Lift");
    SceneLoader::ApplyOverride(tw.world, "Lift(Clone)/Model/Lifting/Linker.speed", "7");
    EXPECT_FLOAT_EQ(a->Find("Model/Lifting")->GetComponent<Linker>()->speed, 7.0f);
    EXPECT_THROW(SceneLoader::ApplyOverride(tw.world, "Linker.speed", "3"), LoadError) << "two Linkers: ambiguous";
    EXPECT_THROW(SceneLoader::ApplyOverride(tw.world, "Lift(Clone)/Linker.nothing", "3"), LoadError);
    EXPECT_THROW(SceneLoader::ApplyOverride(tw.world, "Nobody.speed", "3"), LoadError);
}
