// The browser page's rules that run without a browser: canvas fit and address options.
#include "engine/runner/Options.h"
#include "platform/web/PageRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace mp::web {
namespace {

// Checks two sets of rules: how a canvas rectangle is fitted into a page of a given size, and how
// a page address becomes command-line arguments. Tables pair inputs with their exact results, and
// a sweep over page sizes checks the bounds between the table's rows. The last test feeds the
// produced arguments to the game's own parser, so a renamed or retyped option shows up here.
struct FitCase {
    float pageW, pageH;
    CanvasRect want;
};

TEST(CanvasFitTest, FillsPortraitPagesAndCentresAColumnOtherwise) {
    const FitCase cases[] = {
        {390, 844, {0, 0, 390, 844}},          // phones fill the page
        {412, 915, {0, 0, 412, 915}},
        {768, 1024, {0, 0, 768, 1024}},        // 3:4, the widest that fills
        {900, 2100, {0, 0, 900, 2100}},        // 9:21, the tallest that fills
        {1920, 1080, {555, 0, 810, 1080}},     // a desktop browser: a 3:4 column
        {1001, 1000, {125, 0, 750, 1000}},     // whole pixels, centred
        {300, 1000, {0, 150, 300, 700}},       // taller than 9:21: a band across the middle
        {0, 0, {0, 0, 1, 1}},                  // not laid out yet
        {500, -3, {0, 0, 1, 1}},
    };
    for (const FitCase& c : cases) {
        const CanvasRect r = FitCanvas(c.pageW, c.pageH);
        SCOPED_TRACE(std::to_string(c.pageW) + "x" + std::to_string(c.pageH));
        EXPECT_FLOAT_EQ(r.x, c.want.x);
        EXPECT_FLOAT_EQ(r.y, c.want.y);
        EXPECT_FLOAT_EQ(r.width, c.want.width);
        EXPECT_FLOAT_EQ(r.height, c.want.height);
    }
    // NaN compares false with every number, so a plain test for a size of zero or less would let
    // it through; it must end in the same one-pixel fallback.
    EXPECT_FLOAT_EQ(FitCanvas(std::nanf(""), 800).width, 1);
}

TEST(CanvasFitTest, NeverLeavesTheInterfacesAspectRange) {
    for (float w = 100; w <= 3000; w += 97) {
        for (float h = 100; h <= 3000; h += 89) {
            const CanvasRect r = FitCanvas(w, h);
            const float aspect = r.width / r.height;
            // Whole-pixel sizes cannot always meet the limits exactly: at a height of 100, one
            // pixel of width moves the ratio by 0.01, hence the slack.
            EXPECT_GE(aspect, kTallestAspect - 0.01f) << w << "x" << h;
            EXPECT_LE(aspect, kWidestAspect + 0.01f) << w << "x" << h;
            // No slack here: rounding must not push the canvas past the page's edge.
            EXPECT_LE(r.x + r.width, w);
            EXPECT_LE(r.y + r.height, h);
        }
    }
}

struct QueryCase {
    const char* query;
    std::vector<std::string> args;
    // Bare keys in address order, without their values.
    std::vector<std::string> ignored;
};

TEST(PageAddressTest, TakesThePlayOptionsAndNamesTheRest) {
    const QueryCase cases[] = {
        {"", {}, {}},
        {"?", {}, {}},
        {"?seed=3&ads=nofill", {"--seed", "3", "--ads", "nofill"}, {}},
        {"seed=3", {"--seed", "3"}, {}},
        {"?set=Type.field%3D1&set=A%2FB.c%3Dx+y", {"--set", "Type.field=1", "--set", "A/B.c=x y"}, {}},
        {"?verbose&autoplay", {"--verbose", "--autoplay"}, {}},
        {"?&&seed=1&", {"--seed", "1"}, {}},
        {"?ads=%zz&seed=%4", {"--ads", "%zz", "--seed", "%4"}, {}},
        // Files, folders and budgets stay the page's own; a value key needs a value, a switch none.
        {"?data-dir=/x&script=a.json&screenshot=b.png&frames=5", {}, {"data-dir", "script", "screenshot", "frames"}},
        {"?seed&verbose=1", {}, {"seed", "verbose"}},
        {"?%73eed=2", {"--seed", "2"}, {}},
    };
    for (const QueryCase& c : cases) {
        // A fresh list for each case, so names left by one address cannot count toward the next.
        std::vector<std::string> ignored;
        EXPECT_EQ(OptionsFromQuery(c.query, ignored), c.args) << c.query;
        EXPECT_EQ(ignored, c.ignored) << c.query;
    }
}

TEST(PageAddressTest, TheOptionsItMakesAreTheGamesOwn) {
    std::vector<std::string> ignored;
    std::vector<std::string> args = {"munchpunch"};
    for (std::string& a : OptionsFromQuery("?seed=7&ads=skip&verbose&set=MyGameLogic.m_level%3D2", ignored)) args.push_back(a);
    std::vector<char*> argv;
    // Pointers are taken in a second pass, once args has stopped growing: a push_back may move the
    // strings and leave earlier pointers dangling.
    for (std::string& a : args) argv.push_back(a.data());
    std::string error;
    const std::optional<Options> o = ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->seed, 7u);
    EXPECT_EQ(o->ads, "skip");
    EXPECT_TRUE(o->verbose);
    EXPECT_TRUE(ignored.empty());
}

} // namespace
} // namespace mp::web
