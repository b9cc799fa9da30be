// The command line: values stored in the options, and one clear line for a bad argument.
#include "engine/runner/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mp;

namespace {
// Takes args by value because argv needs writable strings, and puts a program name in front as a
// real command line has. The pointers go into args' own strings, so args must not change once argv
// is being filled.
std::optional<Options> Parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "munchpunch");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(OptionsTest, EveryAdModeIsStored) {
    // Loops over the parser's own list, so a mode added to kAdModes is covered here without an
    // edit. The message expected in the next test spells the modes out and does need one.
    for (std::string_view mode : kAdModes) {
        SCOPED_TRACE(std::string(mode));
        std::string error;
        const auto o = Parse({"--ads", std::string(mode)}, error);
        ASSERT_TRUE(o.has_value()) << error;
        EXPECT_EQ(o->ads, mode);
    }
    std::string error;
    EXPECT_EQ(Parse({}, error)->ads, "") << "no mode asked: the network's default";
}

TEST(OptionsTest, AnUnknownAdModeIsOneLineNamingTheModes) {
    // Matching is exact: upper case and a trailing space are both refused. An empty argument
    // counts as a bad value, unlike a missing one, which has its own message at the end.
    for (const std::string bad : {"loud", "", "FILL", "fill "}) {
        // The brackets make an empty value or a trailing space visible in a failure report.
        SCOPED_TRACE("[" + bad + "]");
        std::string error;
        EXPECT_FALSE(Parse({"--ads", bad}, error).has_value());
        EXPECT_EQ(error, "--ads wants one of fill, nofill, skip, fail, slow, random; got " + bad);
    }
    std::string error;
    EXPECT_FALSE(Parse({"--ads"}, error).has_value());
    EXPECT_EQ(error, "--ads needs a value");
}

} // namespace

namespace {

TEST(OptionsTest, TheGamesToolsAreStored) {
    std::string error;
    auto o = Parse({"--autoplay"}, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_TRUE(o->autoplay);
    // Zero means that no number of stages was asked for. It cannot be confused with a request,
    // since "--stages 0" is refused.
    EXPECT_EQ(o->stages, 0);
    o = Parse({"--stages", "13"}, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_TRUE(o->autoplay) << "playing stages in a row is the autoplayer's";
    EXPECT_EQ(o->stages, 13);
    o = Parse({"--check-stages"}, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_TRUE(o->checkStages);
    // This option takes two values. The --autoplay after them shows that parsing goes on at the
    // right argument.
    o = Parse({"--stage-map", "3", "map.png", "--autoplay"}, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ(o->stageMapStage, 3);
    EXPECT_EQ(o->stageMapFile, "map.png");
    EXPECT_TRUE(o->autoplay);
}

TEST(OptionsTest, BadToolArgumentsAreOneLineEach) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    // Zero and text that is not a number share one message that repeats the value. A --stage-map
    // with a number but no file is reported as incomplete. The comparison is on the full text, so
    // rewording a message in the parser means changing it here too.
    for (const Case& c : {Case{{"--stages", "0"}, "--stages wants a positive integer, got 0"},
                          Case{{"--stages", "x"}, "--stages wants a positive integer, got x"},
                          Case{{"--stages"}, "--stages needs a value"},
                          Case{{"--stage-map", "0", "a.png"}, "--stage-map wants a stage number from 1, got 0"},
                          Case{{"--stage-map", "2"}, "--stage-map needs a stage number and a file"}}) {
        SCOPED_TRACE(c.args[0]);
        std::string error;
        EXPECT_FALSE(Parse(c.args, error).has_value());
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
