// Loaded numbers and nesting: values out of range are logged and left at their defaults, integers that
// would wrap and text nested too deep are refused with the file and the field named.
#include "TestWorld.h"

#include "engine/assets/Fields.h"
#include "engine/assets/JsonText.h"
#include "engine/assets/SceneLoader.h"
#include "engine/core/Log.h"
#include "engine/runner/Script.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

using namespace mp;

namespace {
// Has one field for each kind of value under test. The defaults are not zero, so a kept default
// can be told from a field that was overwritten with zero.
class Ranged : public Component {
    MP_COMPONENT(Ranged)
public:
    float speed = 1;
    Vec3 center{1, 2, 3};
    int count = 7;
    uint32_t mask = 5;
    std::vector<float> steps{0.5f};
    // The names given here are the JSON keys and also the last part of the paths in log and error
    // messages, such as "/R/Ranged.speed". Renaming one breaks the expected texts below.
    template <class V>
    void Fields(V& v) {
        v("speed", speed);
        v("center", center);
        v("count", count);
        v("mask", mask);
        v("steps", steps);
    }
};
} // namespace
// Ties the name "Ranged" to the class, so that "type": "Ranged" in a tree can create it.
MP_REGISTER_COMPONENT(Ranged);

namespace {

// Repeats open and close depth times around inner: Nested(2, "[", "1", "]") gives "[[1]]". It
// loops instead of recursing, so a depth of 50,000 costs the test no stack.
std::string Nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

TEST(JsonTextTest, NestingIsLimitedAndSyntaxErrorsSayWhere) {
    struct Case {
        const char* name;
        std::string text;
        const char* error;  // null: parses
    };
    const std::vector<Case> cases = {
        {"shallow", "[[[]]]", nullptr},
        {"at the limit", Nested(kMaxJsonDepth, "[", "", "]"), nullptr},
        {"one past the limit", Nested(kMaxJsonDepth + 1, "[", "", "]"), "nested deeper than 64 levels"},
        {"deep objects", Nested(50000, "{\"a\":", "1", "}"), "nested deeper than 64 levels"},
        {"brackets inside strings do not count", "[\"" + std::string(500, '[') + "\\\"\"]", nullptr},
        {"trailing comma", "{\n  \"a\": 1,\n}", "line 3, column 1"},
        {"number beyond a double", "[1e400]", "a number out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        // Failure comes back as a discarded value with the reason in error, not as an exception.
        const nlohmann::json j = ParseJsonText(c.text, error);
        if (!c.error) {
            EXPECT_FALSE(j.is_discarded()) << error;
        } else {
            EXPECT_TRUE(j.is_discarded());
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

class LoadLimitsTest : public ::testing::Test {
protected:
    // Builds {"name": "R", "components": [{"type": "Ranged", <field>: <value>}]} as file "limits.json".
    Ranged* Build(const std::string& field, const std::string& value) {
        std::string error;
        // The value is parsed from its own text, so a case can give a number exactly as a file
        // would spell it, such as 4294967297 or 3.0.
        const Json value_ = ParseJsonText(value, error);
        EXPECT_FALSE(value_.is_discarded()) << error;
        Json tree = {{"name", "R"}, {"components", Json::array({Json{{"type", "Ranged"}, {field, value_}}})}};
        // "limits.json" is only a label here. The tree is already in memory, and the name is there
        // to be found in messages.
        SceneObject* o = SceneLoader::BuildTree(tw.world, tree, "limits.json", nullptr);
        return o ? o->GetComponent<Ranged>() : nullptr;
    }
    test::TestWorld tw;
};

TEST_F(LoadLimitsTest, NumbersOutOfRangeAreLoggedAndKeepTheDefault) {
    // The holds check looks at the field after loading, and warned says whether exactly one
    // warning is expected or none.
    struct Case {
        const char* field;
        const char* value;
        std::function<bool(const Ranged&)> holds;
        bool warned;
    };
    // For floats, 1000000 is accepted and 2000000 is not, so the limit lies between them, far
    // below what a float can hold. 1e39 is past the largest float, about 3.4e38, while -3e38 would
    // still fit and is refused for size alone. One bad element rejects the whole vector or list:
    // center stays (1, 2, 3) and steps stays {0.5}. Integers are accepted up to the ends of their
    // type, and 3.0 counts as whole.
    const std::vector<Case> cases = {
        {"speed", "1e39", [](const Ranged& r) { return r.speed == 1; }, true},     // an infinite float
        {"speed", "-3e38", [](const Ranged& r) { return r.speed == 1; }, true},    // finite, far too large
        {"speed", "2000000", [](const Ranged& r) { return r.speed == 1; }, true},
        {"speed", "-5.5", [](const Ranged& r) { return r.speed == -5.5f; }, false},
        {"speed", "1000000", [](const Ranged& r) { return r.speed == 1e6f; }, false},
        {"center", "[0, 1e39, 0]", [](const Ranged& r) { return r.center == Vec3(1, 2, 3); }, true},
        {"center", "[4, 5, 6]", [](const Ranged& r) { return r.center == Vec3(4, 5, 6); }, false},
        {"steps", "[1, 2, 1e300]", [](const Ranged& r) { return r.steps == std::vector<float>{0.5f}; }, true},
        {"count", "2147483647", [](const Ranged& r) { return r.count == 2147483647; }, false},
        {"count", "-2147483648", [](const Ranged& r) { return r.count == -2147483647 - 1; }, false},
        {"count", "3.0", [](const Ranged& r) { return r.count == 3; }, false},
        {"mask", "4294967295", [](const Ranged& r) { return r.mask == 4294967295u; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        LogCapture capture;
        Ranged* r = Build(c.field, c.value);
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(c.holds(*r));
        // The exact count matters: a vector with one bad element gives one warning for the field,
        // and an accepted value gives none.
        EXPECT_EQ(capture.Count(LogLevel::Warning), c.warned ? 1 : 0);
        if (c.warned) EXPECT_TRUE(capture.Contains(std::string("limits.json: /R/Ranged.") + c.field, LogLevel::Warning));
    }
}

TEST_F(LoadLimitsTest, IntegersThatWouldWrapOrAreNotWholeAreLoadErrors) {
    struct Case { const char* field; const char* value; };
    // Each integer is just outside its type and would wrap to a believable value: 4294967297 is
    // 2^32 + 1 and would become 1, -2147483649 would become 2147483647, -1 would become 4294967295
    // and 4294967296 would become 0. That is why these stop the load instead of falling back to
    // the default with a warning.
    const std::vector<Case> cases = {
        {"count", "4294967297"}, {"count", "-2147483649"}, {"count", "1e300"}, {"count", "3.5"},
        {"mask", "-1"}, {"mask", "4294967296"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        // Caught by hand instead of with EXPECT_THROW, because the message must name the file and
        // the field.
        try {
            Build(c.field, c.value);
            ADD_FAILURE() << "loaded";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("limits.json: /R/Ranged.") + c.field), std::string::npos) << e.what();
        }
    }
    // The same from the command line: refused, not wrapped to 1.
    Ranged* holder = tw.world.CreateObject("Holder")->AddComponent<Ranged>();
    EXPECT_THROW(SceneLoader::ApplyOverride(tw.world, "Ranged.count", "4294967297"), LoadError);
    // Still the default, so the override was refused before anything was written to the component.
    EXPECT_EQ(holder->count, 7);
}

TEST_F(LoadLimitsTest, PlacementOutOfRangeKeepsTheTemplatesValue) {
    LogCapture capture;
    // Only x of the position is out of range, yet the whole position stays at zero. The scale in
    // the same tree is still applied, so one bad field does not stop the others.
    Json tree = {{"name", "P"}, {"position", {1e39, 0, 0}}, {"scale", {2, 2, 2}}};
    SceneObject* o = SceneLoader::BuildTree(tw.world, tree, "place.json", nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->GetTransform().LocalPosition(), Vec3(0));
    EXPECT_EQ(o->GetTransform().LocalScale(), Vec3(2));
    EXPECT_EQ(capture.Count(LogLevel::Warning), 1);
    EXPECT_TRUE(capture.Contains("place.json: /P.position", LogLevel::Warning));
}

TEST_F(LoadLimitsTest, DeepTemplatesOverridesAndScriptsAreRefused) {
    // 8,000 nested children: the template file is refused before anything walks it.
    const auto file = tw.data.Path() / "Deep.json";
    // Each child opens an object and an array, so 8,000 of them with the leaf make 16,001 levels.
    std::ofstream(file) << Nested(8000, R"({"name":"n","children":[)", R"({"name":"leaf"})", "]}");
    {
        LogCapture capture;
        // The three entry points fail differently: a template file logs an error and gives null,
        // an override throws LoadError, and a script throws ScriptError.
        EXPECT_EQ(TemplateAsset::LoadFromFile(file, "Deep"), nullptr);
        EXPECT_TRUE(capture.Contains(file.string() + ": nested deeper than 64 levels", LogLevel::Error));
    }
    // A --set value 50,000 deep.
    tw.world.CreateObject("Holder")->AddComponent<Ranged>();
    try {
        SceneLoader::ApplyOverride(tw.world, "Ranged.steps", Nested(50000, "[", "1", "]"));
        ADD_FAILURE() << "applied";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("--set Ranged.steps: the value nests deeper"), std::string::npos) << e.what();
    }
    try {
        ParseScript(Nested(50000, "[", "", "]"), "deep.json");
        ADD_FAILURE() << "parsed";
    } catch (const ScriptError& e) {
        EXPECT_NE(std::string(e.what()).find("deep.json: nested deeper"), std::string::npos) << e.what();
    }
}

TEST_F(LoadLimitsTest, NestedTemplateFaultsNameTheTemplatesOwnFile) {
    // A piece that includes a template whose name is not a string: the fault is the included file's.
    const auto root = tw.data.Path() / "assets";
    std::filesystem::create_directories(root / "Elements");
    std::ofstream(root / "Elements" / "Bad.json") << R"({"name": 5})";
    std::ofstream(root / "Elements" / "Piece.json") << R"({"name": "Piece", "children": [{"template": "Elements/Bad"}]})";
    // Makes the temporary folder a source of assets, so "Elements/Piece" is found as
    // Elements/Piece.json beneath it.
    AssetDatabase::Get().AddOverlay(root);
    auto piece = LoadAsset<TemplateAsset>("Elements/Piece");
    ASSERT_NE(piece, nullptr);
    // Capturing starts after the piece has loaded, so the single error counted below comes from
    // Instantiate, where the included template's fault shows up.
    LogCapture capture;
    EXPECT_EQ(SceneLoader::Instantiate(tw.world, *piece, nullptr, false), nullptr);
    ASSERT_EQ(capture.Count(LogLevel::Error), 1);
    EXPECT_TRUE(capture.Contains((root / "Elements" / "Bad.json").string() + ": /.name: expected a string, got number",
                                 LogLevel::Error))
        << capture.lines.front().text;
}

} // namespace
