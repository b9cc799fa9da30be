// The command line: values stored in the options, and one clear line for a bad argument.
#include "engine/runner/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace mp;

namespace {
std::optional<Options> Parse(std::vector<std::string> args, std::string& error) {
    args.insert(args.begin(), "munchpunch");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(OptionsTest, EveryAdModeIsStored) {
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
    for (const std::string bad : {"loud", "", "FILL", "fill "}) {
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
