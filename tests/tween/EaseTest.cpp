// Easing curves: values at known points (worked out from Penner's equations by hand), exact end points.
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <string>

namespace mp {
namespace {

struct EaseCase {
    Ease ease;
    float t;
    float expected;
};

// Expected values computed independently of the implementation (see the formula beside each group).
const EaseCase kCases[] = {
    {Ease::Linear, 0.25f, 0.25f},
    {Ease::Linear, 0.8f, 0.8f},
    // quad: t^2, 1-(1-t)^2, halves
    {Ease::InQuad, 0.5f, 0.25f},
    {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::OutQuad, 0.25f, 0.4375f},
    {Ease::InOutQuad, 0.25f, 0.125f},
    {Ease::InOutQuad, 0.75f, 0.875f},
    // cubic
    {Ease::InCubic, 0.5f, 0.125f},
    {Ease::OutCubic, 0.5f, 0.875f},
    {Ease::InOutCubic, 0.25f, 0.0625f},
    {Ease::InOutCubic, 0.75f, 0.9375f},
    // quart
    {Ease::InQuart, 0.5f, 0.0625f},
    {Ease::OutQuart, 0.5f, 0.9375f},
    {Ease::InOutQuart, 0.25f, 0.03125f},
    // quint
    {Ease::InQuint, 0.5f, 0.03125f},
    {Ease::OutQuint, 0.5f, 0.96875f},
    {Ease::InOutQuint, 0.25f, 0.015625f},
    // sine: 1-cos(t pi/2), sin(t pi/2), (1-cos(t pi))/2
    {Ease::InSine, 0.5f, 0.29289322f},
    {Ease::OutSine, 0.5f, 0.70710678f},
    {Ease::InOutSine, 0.25f, 0.14644661f},
    // expo: 2^(10(t-1)), 1-2^(-10t)
    {Ease::InExpo, 0.5f, 0.03125f},
    {Ease::OutExpo, 0.5f, 0.96875f},
    {Ease::InOutExpo, 0.25f, 0.015625f},
    {Ease::InOutExpo, 0.75f, 0.984375f},
    // circ: 1-sqrt(1-t^2), sqrt(1-(t-1)^2)
    {Ease::InCirc, 0.5f, 0.13397460f},
    {Ease::OutCirc, 0.5f, 0.86602540f},
    {Ease::InOutCirc, 0.25f, 0.06698730f},
    // back (s = 1.70158; in-out s x 1.525): overshoots below 0 and above 1
    {Ease::InBack, 0.5f, -0.08769750f},
    {Ease::OutBack, 0.5f, 1.08769750f},
    {Ease::InOutBack, 0.25f, -0.09968184f},
    // elastic (period 0.3; in-out 0.45)
    {Ease::InElastic, 0.5f, -0.015625f},
    {Ease::OutElastic, 0.5f, 1.015625f},
    {Ease::InOutElastic, 0.25f, 0.01196944f},
    // bounce: 7.5625 t^2 pieces
    {Ease::OutBounce, 0.2f, 0.3025f},
    {Ease::OutBounce, 0.5f, 0.765625f},
    {Ease::OutBounce, 0.9f, 0.988125f},
    {Ease::InBounce, 0.5f, 0.234375f},
    {Ease::InOutBounce, 0.25f, 0.1171875f},
    {Ease::InOutBounce, 0.75f, 0.8828125f},
};

TEST(Ease, ValuesAtKnownPoints) {
    for (const EaseCase& c : kCases) {
        SCOPED_TRACE(std::string(EaseName(c.ease)) + " at t=" + std::to_string(c.t));
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-5f);
    }
}

TEST(Ease, EveryCurveStartsAtExactlyZeroAndEndsAtExactlyOne) {
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const Ease ease = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(EaseName(ease)));
        EXPECT_EQ(EaseValue(ease, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(ease, 1.0f), 1.0f);
        EXPECT_EQ(EaseValue(ease, -0.5f), 0.0f);  // outside the range: pinned
        EXPECT_EQ(EaseValue(ease, 1.5f), 1.0f);
    }
}

TEST(Ease, InAndOutMirrorEachOther) {
    // out(t) = 1 - in(1 - t) for the symmetric families.
    const std::pair<Ease, Ease> pairs[] = {{Ease::InQuad, Ease::OutQuad},   {Ease::InCubic, Ease::OutCubic},
                                           {Ease::InQuart, Ease::OutQuart}, {Ease::InQuint, Ease::OutQuint},
                                           {Ease::InSine, Ease::OutSine},   {Ease::InCirc, Ease::OutCirc},
                                           {Ease::InBack, Ease::OutBack},   {Ease::InBounce, Ease::OutBounce}};
    for (const auto& [in, out] : pairs)
        for (float t : {0.1f, 0.3f, 0.6f, 0.85f}) {
            SCOPED_TRACE(std::string(EaseName(out)) + " at t=" + std::to_string(t));
            EXPECT_NEAR(EaseValue(out, t), 1.0f - EaseValue(in, 1.0f - t), 1e-5f);
        }
}

TEST(Ease, NamesFollowTheEnum) {
    EXPECT_EQ(EaseName(Ease::Linear), "Linear");
    EXPECT_EQ(EaseName(Ease::OutQuad), "OutQuad");
    EXPECT_EQ(EaseName(Ease::InOutBounce), "InOutBounce");
}

} // namespace
} // namespace mp
