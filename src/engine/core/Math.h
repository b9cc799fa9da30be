// Vector math for the engine and the game: GLM types under short names, and the engine's angle conventions.
#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace mp {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Mat3 = glm::mat3;

// RGBA, components 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

inline constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;
inline constexpr float kRadToDeg = 180.0f / 3.14159265358979323846f;

namespace axis {
inline constexpr Vec3 Right{1, 0, 0};
inline constexpr Vec3 Up{0, 1, 0};
inline constexpr Vec3 Forward{0, 0, 1};
} // namespace axis

// Rotation from Euler angles in degrees, applied about Z, then X, then Y.
inline Quat EulerToQuat(const Vec3& degrees) {
    const Quat qz = glm::angleAxis(degrees.z * kDegToRad, axis::Forward);
    const Quat qx = glm::angleAxis(degrees.x * kDegToRad, axis::Right);
    const Quat qy = glm::angleAxis(degrees.y * kDegToRad, axis::Up);
    return qy * qx * qz;
}

// Wraps an angle into [0, 360).
inline float WrapDegrees(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f) d -= 360.0f;
    return d;
}

// Euler angles in degrees (each in [0, 360)) of a rotation, inverse of EulerToQuat.
inline Vec3 QuatToEuler(const Quat& q) {
    const Vec3 f = q * axis::Forward;
    const Vec3 r = q * axis::Right;
    const Vec3 u = q * axis::Up;
    const float x = std::asin(std::clamp(-f.y, -1.0f, 1.0f));
    float y, z;
    if (std::abs(f.y) < 0.9999f) {
        y = std::atan2(f.x, f.z);
        z = std::atan2(r.y, u.y);
    } else {
        // Looking straight up or down: yaw and roll share one axis; put it all into yaw.
        z = 0;
        y = std::atan2(-r.z, r.x);
    }
    return {WrapDegrees(x * kRadToDeg), WrapDegrees(y * kRadToDeg), WrapDegrees(z * kRadToDeg)};
}

// Signed difference b - a of two angles in degrees, in (-180, 180].
inline float DeltaAngle(float a, float b) {
    float d = WrapDegrees(b - a);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

// Rotation whose forward is `forward` and whose up is as near `up` as it can be; false for a zero forward.
inline bool LookRotation(Vec3 forward, const Vec3& up, Quat& out) {
    const float length = glm::length(forward);
    if (length < 1e-6f) return false;
    forward /= length;
    Vec3 right = glm::cross(up, forward);
    if (glm::length(right) < 1e-6f) {
        // Looking along the up vector: any right-hand side will do; keep it stable.
        right = glm::cross(axis::Forward, forward);
        if (glm::length(right) < 1e-6f) right = axis::Right;
    }
    right = glm::normalize(right);
    const Vec3 trueUp = glm::cross(forward, right);
    out = glm::normalize(glm::quat_cast(Mat3(right, trueUp, forward)));
    return true;
}

inline float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
inline float LerpUnclamped(float a, float b, float t) { return a + (b - a) * t; }
inline Vec3 Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
inline float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

} // namespace mp
