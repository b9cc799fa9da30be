// Templates from JSON: fields, relative references, naming of copies, placement, nesting and load errors.
#include "TestWorld.h"
#include "TreeCompare.h"

#include "engine/assets/Fields.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/scene/Layers.h"

#include <fstream>

#include <gtest/gtest.h>

using namespace mp;

namespace {
// A component with one field of each kind the loader has to handle here: a number, a reference to
// an object, a reference to a component and a list. The fixtures use it on several objects, so
// many checks look it up by path.
class Linker : public Component {
    MP_COMPONENT(Linker)
public:
    float speed = 1;
    Ref<SceneObject> part;
    Ref<Linker> partLinker;
    std::vector<std::string> names;
    // Left out of Fields, so a template cannot set it; only OnCreate does, and a true value
    // therefore means `part` was already resolved by then.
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
// Registration lets a template's JSON name the component as "Linker"; the error messages and
// override paths below use the same name.
MP_REGISTER_COMPONENT(Linker);

namespace {
class TemplateTest : public ::testing::Test {
protected:
    // The test world reads its assets from the fixtures folder, so every "Elements/..." path below
    // is a JSON file there.
    TemplateTest() : tw(MP_TEST_FIXTURES) {}
    test::TestWorld tw;
};
} // namespace

TEST_F(TemplateTest, InstantiateResolvesRelativeReferencesInsideTheCopy) {
    SceneObject* parent = tw.world.CreateObject("Road");
    SceneObject* a = Instantiate("Elements/Lift", parent);
    // The second copy under the same parent shows that references are resolved per copy: a lookup
    // by name across the world could give both copies the first one's child.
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
    // Moves the parent away from the origin so the two placements give different results. The
    // template sits at x 0, z 5: taken as local it lands at x 100 + 0, kept in the world it stays
    // at x 0.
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
    // This offset comes from the entry in the outer template that names the inner one, while the
    // reference checked next still resolves within the inner copy and not from the outer root.
    EXPECT_FLOAT_EQ(inner->GetTransform().LocalPosition().x, 1.0f);
    EXPECT_EQ(inner->GetComponent<Linker>()->part.Get(), inner->Find("Model/Lifting"));
}

TEST_F(TemplateTest, BrokenTemplatesLogTheFileAndFieldAndGiveNothing) {
    struct Case {
        const char* path;
        const char* message;
    };
    // Each message gives the object's path from the template root, then the component type and,
    // for a bad value, the field. The deep case makes sure the whole path is kept, as in
    // /Bad/Arm/Hand/Linker.speed.
    const Case cases[] = {
        {"Elements/BadField", ": /Bad/Linker: unknown field \"sped\""},
        {"Elements/BadType", ": /Bad/Linker.speed: expected a number"},
        {"Elements/BadRef", ": /Bad/Linker.part: no object at \"Missing/Child\""},
        {"Elements/BadDeepType", ": /Bad/Arm/Hand/Linker.speed: expected a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        LogCapture capture;
        // The copies are made without a parent, so one left behind by a failed load would show up
        // as an extra root.
        const size_t rootsBefore = tw.world.Roots().size();
        EXPECT_EQ(Instantiate(c.path), nullptr);
        EXPECT_TRUE(capture.Contains(c.message, LogLevel::Error)) << (capture.lines.empty() ? "" : capture.lines.back().text);
        // Cuts the nine characters of "Elements/", so "Elements/BadField" is looked for as
        // "BadField.json".
        EXPECT_TRUE(capture.Contains(std::string(c.path).substr(9) + ".json", LogLevel::Error)) << "names the file";
        EXPECT_EQ(tw.world.Roots().size(), rootsBefore) << "a half-built copy is removed";
    }
}

TEST_F(TemplateTest, MissingTemplateIsSkippedAndTheSecondAskIsACacheHit) {
    EXPECT_EQ(Instantiate("Elements/Nope"), nullptr);
    // Read after the failed request, so that whatever the missing file cost is not counted against
    // the two good ones.
    const int reads = AssetDatabase::Get().DiskReads();
    Instantiate("Elements/Lift");
    Instantiate("Elements/Lift");
    EXPECT_EQ(AssetDatabase::Get().DiskReads(), reads + 1);
}

TEST_F(TemplateTest, OverridesSetDeclaredFieldsByTypeOrPath) {
    SceneObject* a = Instantiate("Elements/Lift");
    // The target is an object path, then the component type and field after the last slash; the
    // value comes as text and is parsed for the field's type.
    SceneLoader::ApplyOverride(tw.world, "Lift(Clone)/Model/Lifting/Linker.speed", "7");
    EXPECT_FLOAT_EQ(a->Find("Model/Lifting")->GetComponent<Linker>()->speed, 7.0f);
    // A single copy already holds two Linkers, on its root and on Model/Lifting, so the bare type
    // name does not say which one is meant. An override that fails throws, unlike a broken
    // template, which logs and gives null.
    EXPECT_THROW(SceneLoader::ApplyOverride(tw.world, "Linker.speed", "3"), LoadError) << "two Linkers: ambiguous";
    EXPECT_THROW(SceneLoader::ApplyOverride(tw.world, "Lift(Clone)/Linker.nothing", "3"), LoadError);
    EXPECT_THROW(SceneLoader::ApplyOverride(tw.world, "Nobody.speed", "3"), LoadError);
}

TEST_F(TemplateTest, CopiesBuiltFromThePreparedFormMatchCopiesReadFromJson) {
    struct Case {
        const char* path;
        bool worldPositionStays;
    };
    // Mixed is built with both placements, because one prepared form has to serve either: the
    // choice is made per copy and must not be baked in.
    const Case cases[] = {{"Elements/Mixed", false}, {"Elements/Mixed", true}, {"Elements/Outer", false}, {"Elements/Lift", true}};
    // Serves as the parent of every copy and also as the target of a reference that leads out of
    // the template. It stands off the origin so that a mix-up between local and world placement
    // shows.
    SceneObject* probe = tw.world.CreateObject("Probe");
    probe->GetTransform().SetPosition({3, 0, -2});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto asset = LoadAsset<TemplateAsset>(c.path);
        ASSERT_NE(asset, nullptr);
        // The asset is shared through the cache and Mixed comes up twice, so a form left by the
        // earlier case must go before the copy that is to be read from JSON.
        asset->prepared.reset();
        tw.world.Assets().SetPrepareTemplates(false);
        SceneObject* fromJson = SceneLoader::Instantiate(tw.world, *asset, probe, c.worldPositionStays);
        EXPECT_FALSE(asset->IsPrepared()) << "switched off, nothing is kept";
        tw.world.Assets().SetPrepareTemplates(true);
        // Three builds are compared: one from JSON with preparing off, this one, which leaves the
        // prepared form behind, and the next, which is built from that form.
        SceneObject* first = SceneLoader::Instantiate(tw.world, *asset, probe, c.worldPositionStays);
        ASSERT_TRUE(asset->IsPrepared()) << "the first good build leaves its prepared form";
        SceneObject* replayed = SceneLoader::Instantiate(tw.world, *asset, probe, c.worldPositionStays);
        ASSERT_NE(fromJson, nullptr);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(replayed, nullptr);
        test::ExpectSameTree(*fromJson, *first);
        test::ExpectSameTree(*fromJson, *replayed);
        // Each copy's references and colliders are its own.
        EXPECT_FALSE(test::CollidersOf(tw.world, *fromJson).empty() && std::string(c.path) == "Elements/Mixed");
        EXPECT_EQ(test::CollidersOf(tw.world, *fromJson), test::CollidersOf(tw.world, *replayed));
        // These checks look at references directly, on the copy read from JSON and on the replayed
        // one. A replay that kept pointers from an earlier build would point into the wrong copy.
        for (SceneObject* copy : {fromJson, replayed}) {
            auto* linker = copy->GetComponent<Linker>();
            if (std::string(c.path) == "Elements/Mixed") {
                EXPECT_EQ(linker->part.Get(), copy->Find("Arm/Hand"));
                EXPECT_EQ(copy->Components()[1]->Enabled(), false);
                // The cast is unchecked and relies on the fixture having a Linker as its second
                // component; reordering the components in the JSON would break it.
                EXPECT_EQ(static_cast<Linker*>(copy->Components()[1].get())->partLinker.Get(), copy->Find("Inner")->GetComponent<Linker>());
                EXPECT_EQ(copy->Child(3)->GetComponent<Linker>()->part.Get(), probe);
                EXPECT_EQ(copy->Find("Inner")->Layer(), Layers::NameToLayer("Default"));
                EXPECT_FALSE(copy->Child(2)->ActiveSelf());
            }
        }
        // All three copies hang under the probe, so they are removed before the next case adds its
        // own.
        for (SceneObject* copy : {fromJson, first, replayed}) tw.world.DestroyNow(copy);
    }
    EXPECT_EQ(tw.world.DumpSections().count("mixed"), 1u);
}

TEST_F(TemplateTest, ATemplateThatLogsAWarningIsReadFromJsonEveryTime) {
    struct Case {
        const char* path;
        const char* warning;
    };
    // The value 1e+39 fits a double but not a float, whose largest value is about 3.4e+38, so the
    // loader warns and still builds the object.
    const Case cases[] = {
        {"Elements/RangedField", "/RangedField/Linker.speed: 1e+39 is out of range"},
        {"Elements/RangedPlace", "/RangedPlace/Far.position: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // One copy would prove nothing: had the first left a prepared form, the second and third
        // would be built from it without reading the JSON, and their warning would be missing.
        for (int copy = 0; copy < 3; ++copy) {
            // A new capture for each copy, so the count of one warning below is per copy and not a
            // running total.
            LogCapture capture;
            ASSERT_NE(Instantiate(c.path), nullptr);
            EXPECT_TRUE(capture.Contains(c.warning, LogLevel::Warning)) << "copy " << copy << " warns as the first did";
            EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
            EXPECT_FALSE(LoadAsset<TemplateAsset>(c.path)->IsPrepared());
        }
    }
}

TEST_F(TemplateTest, APreparedFormIsDroppedWhenTheAssetsItWasReadFromChange) {
    // A template kept across a change of asset roots builds what its JSON would build now.
    test::TempDir overlay;
    // The folder has to exist first, as opening a file stream does not create it.
    std::filesystem::create_directories(overlay.Path() / "Elements");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it.
    std::ofstream(overlay.Path() / "Elements" / "Lift.json")
        << R"({"name": "Lift", "components": [{"type": "Linker", "speed": 9}]})";
    // Held for the whole test, so that this very asset object lives on when the cache is cleared.
    auto outer = LoadAsset<TemplateAsset>("Elements/Outer");
    // The first build prepares Outer together with the Lift nested in it. That is why a change to
    // Lift.json alone must invalidate Outer's form too.
    ASSERT_NE(Instantiate("Elements/Outer"), nullptr);
    ASSERT_TRUE(outer->IsPrepared());
    tw.world.Assets().AddOverlay(overlay.Path());
    tw.world.Assets().ClearCache();
    EXPECT_FALSE(outer->IsPrepared());
    // Builds from the held asset rather than by path; a path would load a new asset from the
    // emptied cache and never exercise the old one.
    SceneObject* copy = SceneLoader::Instantiate(tw.world, *outer);
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->Find("Inner")->GetComponent<Linker>()->speed, 9.0f);
    EXPECT_TRUE(outer->IsPrepared()) << "prepared again from the new assets";
    // The second build goes through the form made a moment ago, which must carry the new speed as
    // well.
    EXPECT_FLOAT_EQ(SceneLoader::Instantiate(tw.world, *outer)->Find("Inner")->GetComponent<Linker>()->speed, 9.0f);
}
