// The runner's clips: the names the game plays, paths that exist below "Body", seamless loops, grounded feet.
#include "ContentHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace mp {
namespace {

using contenttest::DrawnExtent;
using contenttest::Extent;
using contenttest::PackagedAssets;
using contenttest::PoseAt;

// Every clip the character code cross-fades to or plays, with its wrap mode.
const struct {
    const char* name;
    // True expects WrapMode::Loop on the template's state, false WrapMode::Once; it also selects
    // the clips whose ends must meet.
    bool loop;
} kClips[] = {
    {"idle", true},        {"run", true},      {"die", false},     {"tired", true},   {"push", true},
    {"roll", true},        {"punch-idle", true}, {"punch_L", false}, {"punch_R", false}, {"punch_SL", false},
};

// Every test starts with a newly instantiated runner in the template's own pose. Both pointers
// stay null if the template fails to load, so tests that use them assert them first.
class RunnerClips : public ::testing::Test {
protected:
    RunnerClips() {
        runner = SceneLoader::Instantiate(tw.world, "Characters/Runner");
        if (runner) animation = runner->GetComponentInChildren<Animation>();
    }
    // Gives the bare clip, for tests that read its curves or length without posing anything. Tests
    // about the resulting figure go through PoseAt and the runner's own Animation.
    static std::shared_ptr<AnimationClip> Clip(const std::string& name) { return LoadAsset<AnimationClip>("Anims/Character/" + name); }
    // Lowest point of the two shoes and of the whole figure at one time of a clip.
    std::pair<float, float> Lowest(const std::string& clip, float t) {
        // The pose must be applied before measuring, as the extents are taken from wherever the
        // parts are at that moment. The runner stays in this pose afterwards.
        PoseAt(*animation, clip, t);
        Extent feet;
        for (const char* foot : {"Body/Hips/LegL/ShinL/FootL", "Body/Hips/LegR/ShinR/FootR"})
            feet.Add(DrawnExtent(*runner->Find(foot)->GetComponent<Renderer>()));
        return {feet.min.y, DrawnExtent(*runner).min.y};
    }
    static float Angle(const Quat& a, const Quat& b) {
        // The dot product of two unit quaternions is the cosine of half the angle between them:
        // 0.7071 gives 45 degrees, doubled to 90. The absolute value treats q and -q as the same
        // rotation, and the min keeps rounding just above 1 from making acos return NaN.
        return 2 * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))) * kRadToDeg;
    }

    test::TestWorld tw;
    SceneObject* runner = nullptr;
    Animation* animation = nullptr;
};

TEST_F(RunnerClips, TheTemplateCarriesEveryClipTheGamePlaysWithItsWrapMode) {
    ASSERT_NE(animation, nullptr);
    for (const auto& c : kClips) {
        AnimationState* state = animation->State(c.name);
        ASSERT_NE(state, nullptr) << c.name;
        EXPECT_EQ(state->wrapMode, c.loop ? WrapMode::Loop : WrapMode::Once) << c.name;
        EXPECT_GT(state->Length(), 0.2f) << c.name;
    }
    // The default clip is what plays by itself on a new runner, so it has to be the idle one.
    ASSERT_NE(animation->clip, nullptr);
    EXPECT_EQ(animation->clip->name, "idle");
    EXPECT_TRUE(animation->playAutomatically);
}

TEST_F(RunnerClips, EveryPackagedClipAnimatesOnlyObjectsBelowTheBody) {
    ASSERT_NE(runner, nullptr);
    const auto paths = PackagedAssets("Anims/Character", ".anim.json");
    ASSERT_FALSE(paths.empty());
    for (const std::string& path : paths) {
        auto clip = LoadAsset<AnimationClip>(path);
        ASSERT_NE(clip, nullptr) << path;
        // A clip with no tracks would otherwise pass, as the loop below would have nothing to
        // check.
        ASSERT_FALSE(clip->tracks.empty()) << path;
        for (const AnimationTrack& track : clip->tracks) {
            // The slash matters: it refuses a track on "Body" itself, whose transform belongs to
            // the game, while accepting anything beneath it.
            EXPECT_TRUE(track.path.starts_with("Body/")) << path << ": \"" << track.path << "\" is the root or the body itself";
            EXPECT_NE(runner->Find(track.path), nullptr) << path << ": no object at \"" << track.path << "\"";
        }
    }
}

TEST_F(RunnerClips, EveryClipMovesTheSameJointsSoFadesNeverLeaveAPartBehind) {
    // Pairs of object path and channel. The first clip in the table fills this set and becomes the
    // reference for the rest.
    std::set<std::pair<std::string, int>> first;
    for (const auto& c : kClips) {
        auto clip = Clip(c.name);
        ASSERT_NE(clip, nullptr) << c.name;
        std::set<std::pair<std::string, int>> channels;
        for (const AnimationTrack& t : clip->tracks) {
            // The numbers 0, 1 and 2 just keep position, rotation and scale of one object apart,
            // so a clip that only rotates a joint differs from one that also moves it.
            if (t.position) channels.insert({t.path, 0});
            if (t.rotation) channels.insert({t.path, 1});
            if (t.scale) channels.insert({t.path, 2});
        }
        if (first.empty()) first = channels;
        // Set equality works both ways: a clip with an extra channel fails just like one that
        // lacks a channel.
        EXPECT_EQ(channels, first) << c.name;
    }
}

TEST_F(RunnerClips, LoopsEndInThePoseTheyStartIn) {
    for (const auto& c : kClips) {
        if (!c.loop) continue;
        auto clip = Clip(c.name);
        ASSERT_NE(clip, nullptr) << c.name;
        for (const AnimationTrack& t : clip->tracks) {
            if (t.position) {
                // Sampled straight from the curve at both ends, so this holds whatever the wrap
                // mode would do with a time equal to the length.
                EXPECT_LT(glm::length(t.position->Sample(0) - t.position->Sample(clip->length)), 1e-3f) << c.name << " " << t.path;
            }
            if (t.scale) {
                EXPECT_LT(glm::length(t.scale->Sample(0) - t.scale->Sample(clip->length)), 1e-3f) << c.name << " " << t.path;
            }
            if (t.rotation) {
                // Rotations are compared as an angle because the two keys may be a quaternion and
                // its negative, which differ in every number yet give the same pose.
                EXPECT_LT(Angle(t.rotation->Sample(0), t.rotation->Sample(clip->length)), 0.5f) << c.name << " " << t.path;
            }
        }
    }
}

// After a punch stops, the stance fades in from the template's own pose; a punch that ends elsewhere snaps.
TEST_F(RunnerClips, PunchesEndInTheTemplatesPoseAndTheStanceStartsThere) {
    ASSERT_NE(runner, nullptr);
    for (const char* name : {"punch_L", "punch_R", "punch-idle"}) {
        auto clip = Clip(name);
        ASSERT_NE(clip, nullptr) << name;
        // The stance is checked at its start, where it fades in, and the punches at their end.
        // "punch_SL" is not in the list, since it finishes with the fist raised.
        const float t = std::string(name) == "punch-idle" ? 0.0f : clip->length;
        for (const AnimationTrack& track : clip->tracks) {
            // This is the template's pose only because nothing has been played on the runner in
            // this test; posing it earlier would change what the curves are compared with.
            const Transform& rest = runner->Find(track.path)->GetTransform();
            if (track.position) {
                EXPECT_LT(glm::length(track.position->Sample(t) - rest.LocalPosition()), 1e-3f) << name << " " << track.path;
            }
            if (track.rotation) {
                EXPECT_LT(Angle(track.rotation->Sample(t), rest.LocalRotation()), 0.5f) << name << " " << track.path;
            }
            if (track.scale) {
                EXPECT_LT(glm::length(track.scale->Sample(t) - rest.LocalScale()), 1e-3f) << name << " " << track.path;
            }
        }
    }
}

TEST_F(RunnerClips, NoClipSinksIntoTheGroundAndTheStandingOnesKeepAFootOnIt) {
    ASSERT_NE(animation, nullptr);
    // The clips left out, "die", "roll" and "punch_SL", may lift the feet throughout; they still
    // must not sink.
    const std::set<std::string> standing{"idle", "run", "punch-idle", "punch_L", "punch_R", "tired", "push"};
    for (const auto& c : kClips) {
        auto clip = Clip(c.name);
        ASSERT_NE(clip, nullptr) << c.name;
        float lowestFoot = 1e9f;
        // Thirty samples per unit of time. The small slack keeps the last sample when adding 1/30
        // repeatedly lands slightly past the clip's length.
        for (float t = 0; t <= clip->length + 1e-4f; t += 1.0f / 30) {
            const auto [foot, body] = Lowest(c.name, t);
            EXPECT_GT(body, -0.04f) << c.name << " at " << t;
            // The minimum over the whole clip is kept, so "run" may leave the ground between steps
            // as long as a shoe comes down once.
            lowestFoot = std::min(lowestFoot, foot);
        }
        if (standing.count(c.name)) {
            EXPECT_LT(lowestFoot, 0.03f) << c.name << " never touches the ground";
        }
    }
}

TEST_F(RunnerClips, IdleAndStanceStandStillWithBothFeetDown) {
    ASSERT_NE(animation, nullptr);
    for (const char* name : {"idle", "punch-idle"}) {
        auto clip = Clip(name);
        for (float t = 0; t <= clip->length; t += 0.1f) {
            PoseAt(*animation, name, t);
            // Each foot is measured by itself; Lowest merges the two and would not notice one foot
            // in the air.
            for (const char* foot : {"Body/Hips/LegL/ShinL/FootL", "Body/Hips/LegR/ShinR/FootR"})
                EXPECT_NEAR(DrawnExtent(*runner->Find(foot)->GetComponent<Renderer>()).min.y, 0.0f, 0.03f) << name << " " << foot << " at " << t;
        }
    }
}

TEST_F(RunnerClips, RunSwingsTheLegsInTurnAndBobsTheBody) {
    ASSERT_NE(animation, nullptr);
    auto clip = Clip("run");
    // The z of a unit vector lies between -1 and 1, so starting the maximum at -1 and the minimum
    // at 1 lets the samples replace them.
    float leftMost = -1, rightAtThat = 0, leftLeast = 1, lowest = 1e9f, highest = -1e9f;
    // Sixteen even samples, leaving out the end because in a loop it repeats the start.
    for (float t = 0; t < clip->length; t += clip->length / 16) {
        PoseAt(*animation, "run", t);
        // How far forward each leg points: the thigh's down axis along +Z.
        const float left = (runner->Find("Body/Hips/LegL")->GetTransform().Rotation() * Vec3(0, -1, 0)).z;
        const float right = (runner->Find("Body/Hips/LegR")->GetTransform().Rotation() * Vec3(0, -1, 0)).z;
        // The right leg is noted in the same sample as the left one's furthest reach; separate
        // extremes could not show that the legs alternate.
        if (left > leftMost) {
            leftMost = left;
            rightAtThat = right;
        }
        leftLeast = std::min(leftLeast, left);
        const float y = runner->Find("Body/Hips")->GetTransform().Position().y;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
    }
    // A leg hanging straight down gives 0 and the value is the sine of its swing, so 0.5 is 30
    // degrees forward and -0.4 about 24 degrees back.
    EXPECT_GT(leftMost, 0.5f) << "the left leg swings well forward";
    EXPECT_LT(leftLeast, -0.4f) << "and well back";
    EXPECT_LT(rightAtThat, 0.0f) << "while the right one is behind";
    EXPECT_GT(highest - lowest, 0.04f) << "the body bobs";
}

TEST_F(RunnerClips, DieFallsFlatOnTheBack) {
    ASSERT_NE(animation, nullptr);
    auto clip = Clip("die");
    PoseAt(*animation, "die", clip->length);
    const Transform& hips = runner->Find("Body/Hips")->GetTransform();
    // The hips' own up axis is (0,1,0) when standing and (0,0,-1) when flat on the back; below
    // -0.9 leaves about 26 degrees from flat.
    const Vec3 up = hips.Rotation() * Vec3(0, 1, 0);
    EXPECT_LT(up.z, -0.9f) << "the body lies toward -Z, behind where it stood";
    EXPECT_LT(hips.Position().y, 0.35f);
    // The hips' axis alone does not rule out a body lying face down, so the head's forward axis
    // has to rise at least 30 degrees above level.
    const Vec3 face = runner->Find("Body/Hips/Head")->GetTransform().Rotation() * Vec3(0, 0, 1);
    EXPECT_GT(face.y, 0.5f) << "face up";
}

TEST_F(RunnerClips, RollTurnsTheBodyOverOncePerLoop) {
    ASSERT_NE(animation, nullptr);
    auto clip = Clip("roll");
    // The turn is added up in signed steps because a loop ends in its starting pose: comparing the
    // two ends could not tell one full roll from none.
    float turned = 0;
    Vec3 last = Vec3(0, 1, 0);
    // Starts at 1 because last already stands for the upright start. At about 10 degrees a step,
    // atan2 can tell the direction; a step beyond 180 would read as a turn the other way.
    for (int k = 1; k <= 36; ++k) {
        PoseAt(*animation, "roll", clip->length * float(k) / 36);
        const Vec3 up = runner->Find("Body/Hips")->GetTransform().Rotation() * Vec3(0, 1, 0);
        // Signed turn about +X: the top going forward (+Z) is a forward roll.
        turned += std::atan2(glm::dot(glm::cross(last, up), Vec3(1, 0, 0)), glm::dot(last, up)) * kRadToDeg;
        last = up;
    }
    EXPECT_NEAR(turned, 360.0f, 2.0f);
}

TEST_F(RunnerClips, PunchesThrowTheirOwnFistForwardAtTheHit) {
    ASSERT_NE(animation, nullptr);
    const float hit = 0.3f;  // the bag takes the punch this long after the touch
    const struct {
        const char* clip;
        const char* fist;
        const char* other;
    } cases[] = {{"punch_R", "Body/Hips/ArmR/ForeArmR/HandR", "Body/Hips/ArmL/ForeArmL/HandL"},
                 {"punch_L", "Body/Hips/ArmL/ForeArmL/HandL", "Body/Hips/ArmR/ForeArmR/HandR"}};
    for (const auto& c : cases) {
        PoseAt(*animation, c.clip, 0);
        // The fist's place at the start of the same clip, so the reach below measures the punch
        // and not how far forward the guard is held.
        const float guard = runner->Find(c.fist)->GetTransform().Position().z;
        PoseAt(*animation, c.clip, hit);
        const float at = runner->Find(c.fist)->GetTransform().Position().z;
        const float other = runner->Find(c.other)->GetTransform().Position().z;
        EXPECT_GT(at - guard, 0.3f) << c.clip;
        // Compared with the other hand as well, since a lunge that carries both fists forward
        // would satisfy the first check.
        EXPECT_GT(at - other, 0.3f) << c.clip;
    }
    // The finishing punch ends with the right fist raised straight up from the shoulder.
    PoseAt(*animation, "punch_SL", Clip("punch_SL")->length);
    EXPECT_GT(runner->Find("Body/Hips/ArmR/ForeArmR/HandR")->GetTransform().Position().y,
              runner->Find("Body/Hips/ArmR")->GetTransform().Position().y + 0.4f);
}

TEST_F(RunnerClips, PushReachesTheBoxWithBothHands) {
    ASSERT_NE(animation, nullptr);
    // Pushing, the game sets the body half a unit back; the box's face is at the controller's radius, 0.3.
    runner->Find("Body")->GetTransform().SetLocalPosition({0, 0, -0.5f});
    // The offset just given to "Body" survives the posing below, because clips have no track on
    // that object.
    auto clip = Clip("push");
    for (float t = 0; t < clip->length; t += 0.1f) {
        PoseAt(*animation, "push", t);
        for (const char* hand : {"Body/Hips/ArmL/ForeArmL/HandL", "Body/Hips/ArmR/ForeArmR/HandR"}) {
            const Extent e = DrawnExtent(*runner->Find(hand)->GetComponent<Renderer>());
            // The front of the hand is its largest z. With the body at -0.5 the hands must reach
            // about 0.8 ahead of it, and the tolerance accepts 0.22 to 0.38.
            EXPECT_NEAR(e.max.z, 0.3f, 0.08f) << hand << " at " << t;
            EXPECT_GT(e.min.y, 0.6f) << hand << " pushes at chest height";
        }
    }
}

} // namespace
} // namespace mp
