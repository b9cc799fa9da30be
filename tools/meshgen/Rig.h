// The runner's joints: names, template paths and the offsets that its meshes and clips are built around.
#pragma once
#include "engine/core/Math.h"

#include <array>
#include <string>

namespace mp::meshgen::rig {

// Offsets in the parent joint's space (units at body scale 1; feet on y = 0 of "Body").
inline constexpr float kLegLength = 0.06f + 0.32f + 0.29f + 0.09f;  // hip socket drop + thigh + shin + ankle height
inline const Vec3 kHipSocket{0.125f, -0.06f, 0};                 // LegR; LegL mirrors x
inline constexpr float kThigh = 0.32f;
inline constexpr float kShin = 0.29f;
inline constexpr float kAnkleHeight = 0.09f;  // ankle above the sole
inline const Vec3 kShoulder{0.295f, 0.42f, 0};  // ArmR; ArmL mirrors x
inline constexpr float kUpperArm = 0.21f;
inline constexpr float kForeArm = 0.25f;  // elbow to the middle of the fist
inline const Vec3 kNeck{0, 0.50f, 0};
inline constexpr float kHeadCentre = 0.27f;  // above the neck joint
inline const Vec3 kHeadRadii{0.275f, 0.265f, 0.255f};
inline constexpr float kStandHipsY = kLegLength;  // "Hips" height with straight legs

// Shoe sole corners in the foot's space (x half width, heel and toe z), for keeping feet on the ground.
inline constexpr float kSoleHalfWidth = 0.09f;
inline constexpr float kHeel = -0.1f;
inline constexpr float kToe = 0.2f;

// Every animated joint, in the order clips list them.
enum Joint {
    Hips, Torso, Head,
    ArmL, ForeArmL, HandL, ArmR, ForeArmR, HandR,
    LegL, ShinL, FootL, LegR, ShinR, FootR,
    kJointCount
};

// Paths from the template root ("Runner"), as clips and the template use them.
inline const std::array<std::string, kJointCount> kPaths{
    "Body/Hips",
    "Body/Hips/Torso",
    "Body/Hips/Head",
    "Body/Hips/ArmL",
    "Body/Hips/ArmL/ForeArmL",
    "Body/Hips/ArmL/ForeArmL/HandL",
    "Body/Hips/ArmR",
    "Body/Hips/ArmR/ForeArmR",
    "Body/Hips/ArmR/ForeArmR/HandR",
    "Body/Hips/LegL",
    "Body/Hips/LegL/ShinL",
    "Body/Hips/LegL/ShinL/FootL",
    "Body/Hips/LegR",
    "Body/Hips/LegR/ShinR",
    "Body/Hips/LegR/ShinR/FootR",
};

inline constexpr std::array<int, kJointCount> kParent{-1, Hips, Hips, Hips, ArmL, ForeArmL, Hips, ArmR, ForeArmR,
                                                      Hips, LegL, ShinL, Hips, LegR, ShinR};

// Fixed local offset of each joint from its parent (Hips: from "Body", its height is animated).
inline Vec3 Offset(int joint) {
    switch (joint) {
    case Hips: return {0, kStandHipsY, 0};
    case Torso: return {0, 0, 0};
    case Head: return kNeck;
    case ArmL: return {-kShoulder.x, kShoulder.y, kShoulder.z};
    case ArmR: return kShoulder;
    case ForeArmL: case ForeArmR: return {0, -kUpperArm, 0};
    case HandL: case HandR: return {0, -kForeArm, 0};
    case LegL: return {-kHipSocket.x, kHipSocket.y, kHipSocket.z};
    case LegR: return kHipSocket;
    case ShinL: case ShinR: return {0, -kThigh, 0};
    case FootL: case FootR: return {0, -kShin, 0};
    default: return {0, 0, 0};
    }
}

} // namespace mp::meshgen::rig
