// The browser build's floating-point to_chars bridge against the native library's own.
#include "platform/web/compat/ShortestFloat.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Compares the bridge's text with std::to_chars on chosen edge values and on a large pseudo-random
// sample, then checks the error for a short buffer and the spelling of infinities and NaN. Ours
// and Native share one shape, so any difference comes from the conversion itself.
template <class T>
std::string Ours(T v) {
    char buf[128];
    const auto r = mp::compat::ToChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    // Nothing terminates the text, so its length comes from the returned end pointer.
    return std::string(buf, r.ptr);
}

template <class T>
std::string Native(T v) {
    char buf[128];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

TEST(ShortestFloatTest, WritesWhatTheStandardConversionWrites) {
    const float floats[] = {0.0f, -0.0f, 1.5f, 10, 20.5f, 0.1f, 1e5f, 123456, 1e20f, -2.25f, 1e-10f, 3.4028235e38f, 0.001f,
                            1e-7f, 1.17549435e-38f, 1.4e-45f, 16777216, 0.3f, 2.5e-5f};
    for (float v : floats) EXPECT_EQ(Ours(v), Native(v)) << v;
    const double doubles[] = {0.0, 1.0 / 3, 1e21, 1.2345678901234567e21, 1e22, 123456789012345680000.0, 5e-324, 1.7976931348623157e308, 0.1, 1e-7};
    for (double v : doubles) EXPECT_EQ(Ours(v), Native(v)) << v;
    // The fixed seed repeats the same sequence, so a mismatch can be reproduced.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        // Exponents run from -30 to 29, which crosses the switch between fixed and scientific
        // notation at both ends.
        const int e = static_cast<int>(rng() % 60) - 30;
        const float f = std::ldexp(static_cast<float>(rng() % 100000) / 100000.0f + 0.5f, e) * (rng() % 2 ? 1 : -1);
        ASSERT_EQ(Ours(f), Native(f)) << f;
        const double d = std::ldexp(static_cast<double>(rng()) / 4294967296.0 + 0.5, static_cast<int>(rng() % 160) - 80);
        ASSERT_EQ(Ours(d), Native(d)) << d;
    }
}

TEST(ShortestFloatTest, SaysWhenTheTextDoesNotFit) {
    // Exactly the length of "1.5", which must fit without room for a terminator; "1.25" needs one
    // more.
    char buf[3];
    EXPECT_EQ(mp::compat::ToChars(buf, buf + sizeof buf, 1.25f).ec, std::errc::value_too_large);
    EXPECT_EQ(mp::compat::ToChars(buf, buf + sizeof buf, 1.5f).ec, std::errc());
    EXPECT_EQ(std::string(buf, buf + 3), "1.5");
}

TEST(ShortestFloatTest, NamesTheValuesThatAreNotNumbers) {
    EXPECT_EQ(Ours(std::numeric_limits<float>::infinity()), "inf");
    EXPECT_EQ(Ours(-std::numeric_limits<double>::infinity()), "-inf");
    EXPECT_EQ(Ours(std::numeric_limits<float>::quiet_NaN()), Native(std::numeric_limits<float>::quiet_NaN()));
}

} // namespace
