// Clip playback on an object tree: poses at known times, wrap modes, speed, once-clip ends, cross-fades.
#include "TestWorld.h"

#include "engine/anim/Animation.h"
#include "engine/assets/SceneLoader.h"
#include "engine/scene/UpdateCulling.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

namespace mp {
namespace {

using Json = nlohmann::json;

// Binary fractions keep summed frame times exact.
constexpr float kDt = 0.125f;

// Heading of the rotated forward axis in degrees, 0 along +z and 90 along +x.
float YawOf(const Quat& q) {
    const Vec3 f = q * axis::Forward;
    return std::atan2(f.x, f.z) * kRadToDeg;
}

// A figure "Hero" with "Body" and "Body/ArmL", and an Animation on the root.
class AnimationTest : public ::testing::Test {
protected:
    AnimationTest() {
        hero = tw.world.CreateObject("Hero");
        body = tw.world.CreateObject("Body", hero);
        arm = tw.world.CreateObject("ArmL", body);
        // A position no test clip produces, so an x of 5 later means that nothing has moved the
        // arm.
        arm->GetTransform().SetLocalPosition({5, 5, 5});
        anim = hero->AddComponent<Animation>();
    }

    // A clip moving ArmL along x from `from` to `to` over `length` seconds.
    std::shared_ptr<AnimationClip> Slide(const std::string& name, float from, float to, float length = 1,
                                         const char* wrap = "loop", const char* path = "Body/ArmL") {
        // Two linear keys, at 0 and at `length`, and no length entry, so the clip ends at its last
        // key. With the usual 0 to 8 over one second, x is eight times the clip time, and each
        // 0.125 s frame adds exactly 1. The clip is added to the hero's Animation under `name` but
        // not played.
        Json j = {{"wrapMode", wrap},
                  {"curves", Json::array({{{"path", path},
                                           {"property", "position"},
                                           {"keys", Json::array({{{"t", 0}, {"v", {from, 0, 0}}},
                                                                 {{"t", length}, {"v", {to, 0, 0}}}})}}})}};
        auto clip = AnimationClip::FromJson(j, "Anims/" + name);
        anim->AddClip(clip);
        return clip;
    }

    float ArmX() const { return arm->GetTransform().LocalPosition().x; }
    void Frames(int n) { tw.Frames(n, kDt); }

    test::TestWorld tw;
    // Plain pointers to objects that live in the world of `tw`, so they must not be used after
    // that world destroys them.
    SceneObject* hero;
    SceneObject* body;
    SceneObject* arm;
    Animation* anim;
};

TEST_F(AnimationTest, AClipMovesAChildAtKnownTimes) {
    Slide("wave", 0, 8);
    ASSERT_TRUE(anim->Play("wave"));
    // Stops at 7 because the eighth frame reaches the end of the pass, where a loop wraps.
    const float expected[] = {1, 2, 3, 4, 5, 6, 7};
    for (float x : expected) {
        Frames(1);
        EXPECT_FLOAT_EQ(ArmX(), x) << "at t=" << anim->State("wave")->time;
    }
    EXPECT_FLOAT_EQ(arm->GetTransform().LocalPosition().y, 0) << "a position curve sets all three axes";
    EXPECT_EQ(hero->GetTransform().LocalPosition(), Vec3(0)) << "objects without curves stay put";
}

TEST_F(AnimationTest, LoopingClipsWrapAndCountTheirPasses) {
    Slide("wave", 0, 8);
    anim->Play("wave");
    Frames(10);  // 1.25 s
    EXPECT_FLOAT_EQ(ArmX(), 2) << "a quarter into the second pass";
    // The state's time is not wrapped, only the time used for sampling is. The whole part counts
    // finished passes and 0.25 is the place in the current one, where x is 8 * 0.25 = 2.
    EXPECT_FLOAT_EQ(anim->State("wave")->NormalizedTime(), 1.25f);
    EXPECT_TRUE(anim->IsPlaying("wave"));
}

TEST_F(AnimationTest, PingPongRunsBackAndClampForeverHoldsTheEnd) {
    Slide("bounce", 0, 8, 1, "pingPong");
    Slide("hold", 0, 8, 1, "clampForever");
    anim->Play("bounce");
    // 1.25 s in a one-second ping-pong clip samples at 0.75, so x is 6.
    Frames(10);
    EXPECT_FLOAT_EQ(ArmX(), 6) << "a quarter of the way back";
    anim->Play("hold");
    // 1.5 s, well past the end, where a looping clip would show 4.
    Frames(12);
    EXPECT_FLOAT_EQ(ArmX(), 8);
    EXPECT_TRUE(anim->IsPlaying("hold")) << "clamp-forever never stops by itself";
}

TEST_F(AnimationTest, AOnceClipPlaysToItsEndPoseThenStops) {
    // 8 units in half a second is 2 per frame: 4 after two frames, and the end on the fourth.
    Slide("punch", 0, 8, 0.5f, "once");
    anim->Play("punch");
    Frames(2);
    EXPECT_TRUE(anim->IsPlaying("punch"));
    EXPECT_EQ(anim->CurrentClip(), "punch");
    EXPECT_FLOAT_EQ(ArmX(), 4);
    Frames(1);
    EXPECT_TRUE(anim->IsPlaying("punch")) << "0.375 of 0.5 s";
    Frames(1);
    EXPECT_FALSE(anim->IsPlaying("punch")) << "stops on the frame it reaches its end";
    EXPECT_FALSE(anim->IsPlaying());
    // The end pose has to be written before the clip stops. Stopping first would leave the arm at
    // 6, where the third frame put it.
    EXPECT_FLOAT_EQ(ArmX(), 8) << "the end pose is shown, then stays";
    EXPECT_EQ(anim->CurrentClip(), "");
    EXPECT_FLOAT_EQ(anim->State("punch")->time, 0) << "a stopped clip is rewound";
    Frames(3);
    EXPECT_FLOAT_EQ(ArmX(), 8);
    anim->Play("punch");
    Frames(1);
    EXPECT_FLOAT_EQ(ArmX(), 2) << "played again, it starts from the beginning";
}

TEST_F(AnimationTest, PerClipSpeedScalesThatClipOnlyAndLeavesTheSharedClipAlone) {
    auto wave = Slide("wave", 0, 8, 1, "once");
    AnimationState* state = anim->State("wave");
    ASSERT_NE(state, nullptr);
    // Speed belongs to this Animation's state and not to the clip. Set before Play, it survives
    // the start: two frames advance the clip by 2 * 0.125 * 2 = 0.5 s, so x is 4.
    state->speed = 2;
    anim->Play("wave");
    Frames(2);
    EXPECT_FLOAT_EQ(ArmX(), 4);
    EXPECT_FLOAT_EQ(state->NormalizedTime(), 0.5f);
    Frames(2);
    EXPECT_FALSE(anim->IsPlaying("wave")) << "at double speed a 1 s clip is over in 0.5 s";
    EXPECT_FLOAT_EQ(wave->length, 1);

    SceneObject* other = tw.world.CreateObject("Other");
    SceneObject* otherBody = tw.world.CreateObject("Body", other);
    SceneObject* otherArm = tw.world.CreateObject("ArmL", otherBody);
    Animation* second = other->AddComponent<Animation>();
    // Both players hold the same clip object but keep separate states, so this one covers 0.25 s
    // in two frames and reaches 2.
    second->AddClip(wave);
    second->Play("wave");
    Frames(2);
    EXPECT_FLOAT_EQ(otherArm->GetTransform().LocalPosition().x, 2) << "another player of the clip runs at its own speed";
}

TEST_F(AnimationTest, TimeScaleSlowsClips) {
    Slide("wave", 0, 8);
    anim->Play("wave");
    // Each frame now advances the clip by 0.0625 s, so two frames make up one normal step and x is
    // 1.
    tw.world.Time().timeScale = 0.5f;
    Frames(2);
    EXPECT_FLOAT_EQ(ArmX(), 1);
}

TEST_F(AnimationTest, PlaySwitchesAtOnceAndKeepsTheTimeOfAClipAlreadyPlaying) {
    Slide("a", 0, 8);
    // The ranges do not overlap, so x alone tells which clip is shown, and a mix of both would
    // land between them.
    Slide("b", 100, 108);
    anim->Play("a");
    Frames(2);
    anim->Play("a");
    Frames(1);
    EXPECT_FLOAT_EQ(ArmX(), 3) << "Play of the clip playing does not rewind it";
    anim->Play("b");
    EXPECT_FALSE(anim->IsPlaying("a"));
    // Clip b starts at its own time 0, so one frame gives 101. Play uses no fade, so nothing of a
    // is mixed in.
    Frames(1);
    EXPECT_FLOAT_EQ(ArmX(), 101);
    // An unknown name gives false from both calls, and the clip already playing must not be
    // stopped first.
    EXPECT_FALSE(anim->Play("nope"));
    EXPECT_FALSE(anim->CrossFade("nope"));
    EXPECT_TRUE(anim->IsPlaying("b")) << "an unknown name changes nothing";
}

// Clip "a" holds ArmL at x = 0 and rotates Body to yaw 0; "b" holds x = 10 and yaw 90.
class CrossFadeTest : public AnimationTest {
protected:
    CrossFadeTest() {
        // Each clip has one key per curve, so its pose never changes and later differences come
        // from the weights alone. The length is given because the only key is at 0.
        auto pose = [&](const std::string& name, float x, float yaw) {
            Json j = {{"curves",
                       Json::array({{{"path", "Body/ArmL"}, {"property", "position"}, {"keys", Json::array({{{"t", 0}, {"v", {x, 0, 0}}}})}},
                                    {{"path", "Body"}, {"property", "rotation"}, {"keys", Json::array({{{"t", 0}, {"v", {0, yaw, 0}}}})}}})},
                      {"length", 1}};
            anim->AddClip(AnimationClip::FromJson(j, "Anims/" + name));
        };
        pose("a", 0, 0);
        pose("b", 10, 90);
        anim->Play("a");
        // One frame with a alone, so fades start from full weight and a clip time of 0.125.
        Frames(1);
    }
    float BodyYaw() const { return YawOf(body->GetTransform().LocalRotation()); }
};

TEST_F(CrossFadeTest, WeightsMoveOverTheFadeAndItEndsOnTheNewClipOnly) {
    ASSERT_TRUE(anim->CrossFade("b", 0.5f));
    EXPECT_EQ(anim->CurrentClip(), "b") << "the dump shows the clip faded to";
    const struct {
        float weightB;
        float x;
    } steps[] = {{0.25f, 2.5f}, {0.5f, 5}, {0.75f, 7.5f}};
    // Half a second is four frames, so b gains 0.25 per frame and x is 10 times its weight. The
    // fourth frame is left out of the table because a stops there.
    for (const auto& s : steps) {
        Frames(1);
        EXPECT_FLOAT_EQ(anim->State("b")->Weight(), s.weightB);
        EXPECT_FLOAT_EQ(anim->State("a")->Weight(), 1 - s.weightB);
        EXPECT_NEAR(ArmX(), s.x, 1e-4f);
        EXPECT_TRUE(anim->IsPlaying("a")) << "the old clip plays on while it fades";
        EXPECT_TRUE(anim->IsPlaying("b"));
    }
    Frames(1);
    EXPECT_FALSE(anim->IsPlaying("a"));
    EXPECT_TRUE(anim->IsPlaying("b"));
    EXPECT_FLOAT_EQ(anim->State("b")->Weight(), 1);
    EXPECT_FLOAT_EQ(ArmX(), 10);
    EXPECT_NEAR(BodyYaw(), 90, 1e-3f);
    EXPECT_FLOAT_EQ(anim->FadeProgress(), 1);
}

TEST_F(CrossFadeTest, RotationsBlendAlongTheArc) {
    // 0.25 s is two frames, so one frame brings the fade to its middle.
    anim->CrossFade("b", 0.25f);
    Frames(1);
    EXPECT_NEAR(BodyYaw(), 45, 1e-3f) << "equal weights of yaw 0 and yaw 90";
}

TEST_F(CrossFadeTest, AskingEveryFrameStillEndsWithinTheFadeLength) {
    // Repeating the request must leave the running fade alone. If each call began a new
    // half-second fade from the current weights, a would keep three quarters of its share per
    // frame and still have about 0.32 after four frames.
    for (int i = 0; i < 4; ++i) {
        anim->CrossFade("b", 0.5f);
        Frames(1);
    }
    EXPECT_FALSE(anim->IsPlaying("a"));
    EXPECT_FLOAT_EQ(ArmX(), 10);
}

TEST_F(CrossFadeTest, FadingToTheClipPlayingAloneChangesNothing) {
    // Moves the clip time away from its start, so a rewind would be noticed.
    Frames(3);
    const float before = anim->State("a")->time;
    anim->CrossFade("a");
    EXPECT_FLOAT_EQ(anim->State("a")->time, before) << "not rewound";
    EXPECT_FLOAT_EQ(anim->State("a")->Weight(), 1);
    Frames(1);
    EXPECT_FLOAT_EQ(anim->State("a")->time, before + kDt);
}

TEST_F(CrossFadeTest, AFadeInterruptedHalfWayKeepsTheWeightsSummingToOne) {
    // Both keys are 20, so c adds a constant x and the expected sum depends only on the weights.
    Slide("c", 20, 20);
    anim->CrossFade("b", 0.5f);
    Frames(2);  // a 0.5, b 0.5
    // The new fade begins with two clips at 0.5 each. After one of its two frames c has 0.5, and
    // the old clips share the other half in their former proportion, 0.25 each, so x is 2.5 + 10 =
    // 12.5.
    anim->CrossFade("c", 0.25f);
    Frames(1);
    const float a = anim->State("a")->Weight(), b = anim->State("b")->Weight(), c = anim->State("c")->Weight();
    EXPECT_FLOAT_EQ(c, 0.5f);
    EXPECT_FLOAT_EQ(a, 0.25f);
    EXPECT_FLOAT_EQ(b, 0.25f);
    EXPECT_NEAR(ArmX(), 0.25f * 0 + 0.25f * 10 + 0.5f * 20, 1e-4f);
    Frames(1);
    EXPECT_FALSE(anim->IsPlaying("a"));
    EXPECT_FALSE(anim->IsPlaying("b"));
    EXPECT_FLOAT_EQ(ArmX(), 20);
}

TEST_F(CrossFadeTest, WhatOnlyTheOldClipMovedReturnsToItsRestPose) {
    Slide("c", 20, 20);  // moves ArmL only, not Body
    body->GetTransform().SetLocalEulerAngles({0, 0, 0});
    anim->Play("b");
    Frames(1);
    EXPECT_NEAR(BodyYaw(), 90, 1e-3f);
    anim->CrossFade("c", 0.5f);
    // Clip c has no curve for Body, so its half of the weight is filled by the rest yaw of 0: 0.5
    // * 90 + 0.5 * 0 = 45. Without that share, b would be the only source and Body would stay at
    // 90.
    Frames(2);
    EXPECT_NEAR(BodyYaw(), 45, 1e-3f) << "half of b, half of the rest pose";
    // On the frame the fade ends b no longer plays, yet Body still has to be written once more to
    // reach its rest pose.
    Frames(2);
    EXPECT_NEAR(BodyYaw(), 0, 1e-3f) << "at the end of the fade Body is back at rest, not left part way";
}

TEST_F(AnimationTest, MissingOrDestroyedChildrenAreSkipped) {
    // The path names no object, yet Play still starts the clip; the curve simply has no target.
    Slide("ghost", 0, 8, 1, "loop", "Body/Nope");
    Slide("wave", 0, 8);
    anim->Play("ghost");
    Frames(1);
    EXPECT_FLOAT_EQ(ArmX(), 5) << "nothing of that path to move";
    anim->Play("wave");
    Frames(1);
    // Destroyed after the clip has already moved it, so playback must notice that a target it has
    // used is gone. From here `arm` dangles, which is why ArmX is not called again.
    tw.world.DestroyNow(arm);
    Frames(2);
    EXPECT_TRUE(anim->IsPlaying("wave"));
}

TEST_F(AnimationTest, StopRewindsEveryClipAndLeavesThePose) {
    Slide("wave", 0, 8);
    anim->Play("wave");
    Frames(2);
    anim->Stop();
    EXPECT_FALSE(anim->IsPlaying());
    Frames(2);
    // Stop rewinds the time but does not go back to the start of the clip or to the rest pose: x
    // stays where two frames put it.
    EXPECT_FLOAT_EQ(ArmX(), 2);
    EXPECT_FLOAT_EQ(anim->State("wave")->time, 0);
}

TEST(AnimationSceneTest, DataFilesGiveClipsByPathAndTheDefaultClipPlaysWhenWoken) {
    test::TempDir root;
    std::filesystem::create_directories(root.Path() / "Anims");
    std::ofstream(root.Path() / "Anims/idle.anim.json")
        << R"({"curves": [{"path": "Head", "property": "position", "keys": [{"t": 0, "v": [0, 1, 0]}, {"t": 1, "v": [0, 3, 0]}]}]})";
    // A clip needs no curves; this one has only a length and a wrap mode.
    std::ofstream(root.Path() / "Anims/run.anim.json") << R"({"wrapMode": "once", "length": 0.5})";
    test::TestWorld tw(root.Path());
    // The default clip also appears in the list, so loading has to cope with the same clip being
    // named twice.
    const Json tree = Json::parse(R"({"name": "Hero", "children": [{"name": "Head"}],
        "components": [{"type": "Animation", "clip": "Anims/idle", "clips": ["Anims/idle", "Anims/run"]}]})");
    SceneObject* hero = SceneLoader::BuildTree(tw.world, tree, "hero.json", nullptr);
    // BuildTree makes the objects and Awaken starts the default clip, so it already counts as
    // playing before the first frame.
    tw.world.Awaken(hero);
    auto* anim = hero->GetComponent<Animation>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->IsPlaying("idle"));
    EXPECT_NE(anim->State("run"), nullptr);
    // Half a second into a one-second move from 1 to 3, so y is 2.
    tw.Frames(4, kDt);
    EXPECT_FLOAT_EQ(hero->Find("Head")->GetTransform().LocalPosition().y, 2);
    Json dump;
    anim->AddToDump(dump);
    EXPECT_EQ(dump["clip"], "idle");
    anim->Stop();
    // Writes into the same Json on purpose: the old "idle" has to be replaced by null, not left
    // standing.
    anim->AddToDump(dump);
    EXPECT_TRUE(dump["clip"].is_null());
}

TEST(AnimationSceneTest, PlayAutomaticallyOffWaitsForPlay) {
    test::TestWorld tw;
    SceneObject* o = tw.world.CreateObject("Prop");
    auto clip = AnimationClip::FromJson(Json::parse(R"({"length": 1})"), "Anims/spin");
    SceneObject* dormant = nullptr;
    {
        // Objects made inside the scope stay asleep until Awaken, which leaves time to set the
        // clip and switch off playAutomatically before the component wakes and reads them.
        World::DormantScope scope(tw.world);
        dormant = tw.world.CreateObject("Sleeper", o);
        auto* a = dormant->AddComponent<Animation>();
        a->clip = clip;
        a->playAutomatically = false;
    }
    tw.world.Awaken(dormant);
    EXPECT_FALSE(dormant->GetComponent<Animation>()->IsPlaying());
    // Without a name Play takes the component's own clip, here "spin" after the last part of its
    // path.
    EXPECT_TRUE(dormant->GetComponent<Animation>()->Play());
    EXPECT_EQ(dormant->GetComponent<Animation>()->CurrentClip(), "spin");
}

// Far from the viewer a culled animation sleeps; back in reach it shows the pose it would have had.
TEST_F(AnimationTest, ACulledClipWakesAtThePoseItWouldHaveReached) {
    anim->cullWhenFar = true;
    anim->SetUpdateCulling(true);
    // The viewer is created at the origin and its reach is 50, so the hero at z = 500 is far
    // outside it.
    hero->GetTransform().SetPosition({0, 0, 500});
    Slide("wave", 0, 8, 1, "pingPong");
    ASSERT_TRUE(anim->Play("wave"));
    SceneObject* viewer = tw.world.CreateObject("Viewer");
    tw.world.Culling().SetFocus(viewer, 50);
    Frames(2);
    // Recorded instead of fixed, since the test does not say on which frame the component falls
    // asleep.
    const float asleepAt = ArmX();
    Frames(9);
    EXPECT_EQ(ArmX(), asleepAt) << "asleep: nothing moves";
    // Now 20 away from the hero, inside the reach of 50, so the next frame wakes it.
    viewer->GetTransform().SetPosition({0, 0, 480});
    Frames(1);
    // 12 frames of 1/8 s: 1.5 s into a 1 s pingpong clip is half way back, x = 4.
    EXPECT_FLOAT_EQ(anim->State("wave")->time, 1.5f);
    // x is 4 at 0.5 s as well as at 1.5 s, so the time check above is what proves that the
    // sleeping frames were counted.
    EXPECT_FLOAT_EQ(ArmX(), 4);
}

} // namespace
} // namespace mp
