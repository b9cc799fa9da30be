// Animation clips: curve sampling, wrap modes, the clip file format and its errors, and lookup by path.
#include "TestWorld.h"

#include "engine/anim/AnimationClip.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace mp {
namespace {

using Json = nlohmann::json;

// The last part of the path becomes the clip's name, so a test that checks names passes its own
// path.
std::shared_ptr<AnimationClip> ClipFrom(const char* text, const std::string& path = "Anims/test") {
    return AnimationClip::FromJson(Json::parse(text), path);
}

// Turns the forward axis by the rotation and measures its heading in the x-z plane: 0 along +z, 90
// along +x. Results lie between -180 and 180, so a yaw of 350 reads as -10.
float YawOf(const Quat& q) {
    const Vec3 f = q * axis::Forward;
    return std::atan2(f.x, f.z) * kRadToDeg;
}

TEST(AnimationClipTest, LinearCurveHoldsOutsideItsKeysAndInterpolatesBetween) {
    // The first key is at 0.5, not 0, so times before it are covered too. At 1.25 the sample is
    // three quarters of the way from 0.5 to 1.5, which gives (1.5, -3, 7.5).
    Vec3Curve curve{{{0.5f, {0, 0, 0}}, {1.5f, {2, -4, 10}}}, Interpolation::Linear};
    const struct {
        float time;
        Vec3 expected;
    } cases[] = {
        {0.0f, {0, 0, 0}}, {0.5f, {0, 0, 0}}, {1.0f, {1, -2, 5}}, {1.25f, {1.5f, -3, 7.5f}}, {1.5f, {2, -4, 10}}, {9.0f, {2, -4, 10}},
    };
    for (const auto& c : cases) {
        const Vec3 v = curve.Sample(c.time);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f) << "t=" << c.time;
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f) << "t=" << c.time;
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f) << "t=" << c.time;
    }
}

TEST(AnimationClipTest, SmoothCurvePassesTheKeysAndEasesBetweenThem) {
    // The second segment falls from 1 to 0. At 1.75 its own fraction is 0.75, the ease gives
    // 0.84375, and 1 - 0.84375 is the same 0.15625 as on the way up.
    Vec3Curve curve{{{0, {0, 0, 0}}, {1, {1, 0, 0}}, {2, {0, 0, 0}}}, Interpolation::Smooth};
    EXPECT_FLOAT_EQ(curve.Sample(1).x, 1);
    EXPECT_FLOAT_EQ(curve.Sample(0.5f).x, 0.5f) << "symmetric ease meets linear half way";
    EXPECT_NEAR(curve.Sample(0.25f).x, 0.15625f, 1e-6f) << "3s^2 - 2s^3 at a quarter";
    EXPECT_NEAR(curve.Sample(1.75f).x, 0.15625f, 1e-6f);
}

TEST(AnimationClipTest, RotationKeysSlerpAlongTheShorterArc) {
    // The half-way sample alone would not prove a slerp, as a normalised linear blend also gives
    // 45 there. At a quarter that blend gives about 21.6 degrees, not 22.5.
    QuatCurve quarter{{{0, EulerToQuat({0, 0, 0})}, {1, EulerToQuat({0, 90, 0})}}, Interpolation::Linear};
    EXPECT_NEAR(YawOf(quarter.Sample(0.5f)), 45, 1e-3f);
    EXPECT_NEAR(YawOf(quarter.Sample(0.25f)), 22.5f, 1e-3f) << "slerp turns at a steady rate";
    // Half angles of 175 and 5 degrees make the dot product of the two quaternions negative, so
    // one must be negated before blending to take the short way.
    QuatCurve acrossZero{{{0, EulerToQuat({0, 350, 0})}, {1, EulerToQuat({0, 10, 0})}}, Interpolation::Linear};
    EXPECT_NEAR(YawOf(acrossZero.Sample(0.5f)), 0, 1e-3f) << "350 to 10 goes through 0, not 180";
}

// All rows use a clip of length 1. Loop maps -0.25 to 0.75, not to a negative time. PingPong
// repeats every 2: 1.25 becomes 2 - 1.25 = 0.75, and 2.25 is 0.25 into the next round trip. Once
// and ClampForever clamp alike here.
TEST(AnimationClipTest, WrapModesMapPlayingTimeIntoTheClip) {
    const struct {
        WrapMode mode;
        float time;
        float expected;
    } cases[] = {
        {WrapMode::Loop, 0.25f, 0.25f},         {WrapMode::Loop, 2.25f, 0.25f},         {WrapMode::Loop, -0.25f, 0.75f},
        {WrapMode::Once, 0.5f, 0.5f},           {WrapMode::Once, 3.0f, 1.0f},           {WrapMode::ClampForever, 7.5f, 1.0f},
        {WrapMode::ClampForever, -1.0f, 0.0f},  {WrapMode::PingPong, 0.25f, 0.25f},     {WrapMode::PingPong, 1.25f, 0.75f},
        {WrapMode::PingPong, 2.25f, 0.25f},     {WrapMode::PingPong, 1.0f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WrapClipTime(c.time, 1.0f, c.mode), c.expected, 1e-6f) << WrapModeName(c.mode) << " at " << c.time;
    // Wrapping by a zero length would divide by zero, so the result has to be a plain 0.
    EXPECT_EQ(WrapClipTime(5.0f, 0.0f, WrapMode::Loop), 0.0f) << "a clip of no length is one pose";
}

TEST(AnimationClipTest, ReadsCurvesInSecondsOrFramesWithEulerOrQuaternionRotations) {
    // One rotation curve mixes both key forms: three numbers are Euler degrees, four are a
    // quaternion. 0.7071068 is the sine and cosine of 45 degrees, half the turn, so that key is a
    // yaw of 90. Frames are divided by frameRate, so frame 4 is at 0.2 s.
    auto clip = ClipFrom(R"({
        "frameRate": 20, "wrapMode": "once",
        "curves": [
            {"path": "Body/ArmL", "property": "rotation",
             "keys": [{"t": 0, "v": [0, 0, 0]}, {"frame": 10, "v": [0, 0.7071068, 0, 0.7071068]}]},
            {"path": "Body/ArmL", "property": "position", "interpolation": "smooth",
             "keys": [{"t": 0, "v": [1, 2, 3]}, {"t": 0.25, "v": [1, 4, 3]}]},
            {"property": "scale", "keys": [{"frame": 4, "v": [2, 2, 2]}]}
        ]})",
                         "Anims/Character/punch_L");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "punch_L");
    EXPECT_EQ(clip->wrapMode, WrapMode::Once);
    EXPECT_FLOAT_EQ(clip->length, 0.5f) << "the last key, frame 10 at 20 per second";
    // Three curves name two paths, and the tracks follow the order in which the paths first
    // appear.
    ASSERT_EQ(clip->tracks.size(), 2u) << "curves of one path share a track";
    const AnimationTrack& arm = clip->tracks[0];
    EXPECT_EQ(arm.path, "Body/ArmL");
    // A track holds only the curves its file gives. The missing scale stays unset and is not
    // filled with a default.
    ASSERT_TRUE(arm.rotation && arm.position);
    EXPECT_FALSE(arm.scale);
    EXPECT_FLOAT_EQ(arm.rotation->keys[1].time, 0.5f);
    EXPECT_NEAR(YawOf(arm.rotation->keys[1].value), 90, 1e-3f) << "quaternion keys are x, y, z, w";
    EXPECT_EQ(arm.position->interpolation, Interpolation::Smooth);
    const AnimationTrack& root = clip->tracks[1];
    EXPECT_EQ(root.path, "") << "no path animates the object itself";
    ASSERT_TRUE(root.scale);
    EXPECT_FLOAT_EQ(root.scale->keys[0].time, 0.2f);
}

TEST(AnimationClipTest, AGivenLengthWinsOverTheLastKey) {
    // The only key is at 0.5, so a length taken from the keys would be 0.5 and not 2.
    auto clip = ClipFrom(R"({"length": 2, "curves": [{"property": "position", "keys": [{"t": 0.5, "v": [0, 0, 0]}]}]})");
    EXPECT_FLOAT_EQ(clip->length, 2);
    EXPECT_EQ(clip->wrapMode, WrapMode::Loop) << "clips loop unless they say otherwise";
}

TEST(AnimationClipTest, BrokenClipFilesAreRejectedWithTheReason) {
    // Each reason is a fragment looked for in the message, so the wording around it may change.
    // Two numbers are neither Euler angles nor a quaternion, four zeros cannot be normalised to a
    // rotation, and the two scale curves clash because both leave out the path and so animate the
    // same object.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {R"({"lenght": 1})", "unknown key"},
        {R"({"wrapMode": "forever"})", "wrapMode"},
        {R"({"frameRate": 0})", "frameRate"},
        {R"({"curves": [{"property": "colour", "keys": [{"t": 0, "v": [0, 0, 0]}]}]})", "property"},
        {R"({"curves": [{"property": "position", "keys": []}]})", "at least one key"},
        {R"({"curves": [{"property": "position", "keys": [{"t": 1, "v": [0, 0, 0]}, {"t": 0.5, "v": [0, 0, 0]}]}]})", "increase"},
        {R"({"curves": [{"property": "position", "keys": [{"t": -1, "v": [0, 0, 0]}]}]})", "negative"},
        {R"({"curves": [{"property": "position", "keys": [{"t": 0, "frame": 0, "v": [0, 0, 0]}]}]})", "exactly one"},
        {R"({"curves": [{"property": "position", "keys": [{"t": 0, "v": [0, 0]}]}]})", "[x, y, z]"},
        {R"({"curves": [{"property": "rotation", "keys": [{"t": 0, "v": [0, 0]}]}]})", "rotation"},
        {R"({"curves": [{"property": "rotation", "keys": [{"t": 0, "v": [0, 0, 0, 0]}]}]})", "zero quaternion"},
        {R"({"curves": [{"property": "scale", "keys": [{"t": 0, "v": [1, 1, 1]}]},
                        {"property": "scale", "keys": [{"t": 0, "v": [1, 1, 1]}]}]})", "second scale curve"},
    };
    for (const auto& c : cases) {
        // The texts must be well-formed JSON. A syntax error throws nlohmann's own exception type,
        // which is not a std::runtime_error and would escape this catch.
        try {
            ClipFrom(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

class ClipAssetTest : public ::testing::Test {
protected:
    // An ofstream does not create directories, so the parents are made first. The stream is a
    // temporary and closes at the end of its statement, so the text is on disk before a test loads
    // it.
    void Write(const std::string& relative, const std::string& text) {
        const auto file = root.Path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // As a fixture member it outlives the TestWorld that each test body builds on its path.
    test::TempDir root;
};

TEST_F(ClipAssetTest, ClipsResolveByPathWithTheirOwnExtensionOnly) {
    // Lookups leave the extension out, and the asset type asked for decides it: .anim.json for
    // clips, .json for text. Here run and idle each exist in one form only.
    Write("Anims/run.anim.json", R"({"curves": [{"path": "Legs", "property": "position", "keys": [{"t": 1, "v": [0, 1, 0]}]}]})");
    Write("Anims/idle.json", R"({"curves": []})");
    test::TestWorld tw(root.Path());
    auto run = LoadAsset<AnimationClip>("Anims/run");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->path, "Anims/run");
    EXPECT_EQ(run->name, "run");
    EXPECT_FLOAT_EQ(run->length, 1);
    // Compares the pointers, so an equal but freshly loaded clip would fail.
    EXPECT_EQ(LoadAsset<AnimationClip>("Anims/run"), run) << "the second ask is a cache hit";
    EXPECT_FALSE(LoadAsset<AnimationClip>("Anims/idle")) << "plain JSON is not a clip";
    EXPECT_TRUE(LoadAsset<TextAsset>("Anims/idle"));
    EXPECT_FALSE(LoadAsset<TextAsset>("Anims/run")) << "and a clip is not plain JSON";
    EXPECT_FALSE(LoadAsset<AnimationClip>("Anims/missing"));
}

TEST_F(ClipAssetTest, ABrokenClipFileLoadsAsNothingAndIsLogged) {
    Write("Anims/bad.anim.json", R"({"curves": [{"property": "position"}]})");
    test::TestWorld tw(root.Path());
    // Installed before the load so that it sees the message. FromJson throws on a bad clip, but
    // LoadAsset answers null and logs an error naming the file.
    LogCapture log;
    EXPECT_FALSE(LoadAsset<AnimationClip>("Anims/bad"));
    EXPECT_TRUE(log.Contains("bad.anim.json", LogLevel::Error));
}

} // namespace
} // namespace mp
