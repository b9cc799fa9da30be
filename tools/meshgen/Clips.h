// The runner's animation clips, posed on the joints of Rig.h and baked into clip files.
#pragma once
#include "Rig.h"

#include <nlohmann/json.hpp>

#include <array>
#include <string>
#include <vector>

namespace mp::meshgen {

// Local rotations (Euler degrees) of every joint, the height and place of "Hips", the torso's scale.
struct Pose {
    Vec3 hips{0, rig::kStandHipsY, 0};
    std::array<Vec3, rig::kJointCount> euler{};
    Vec3 torsoScale{1, 1, 1};
};

// The fight guard, which is also the template's own pose: clips fade in from it after a once-clip stops.
Pose RestPose();

struct BakedClip {
    std::string name;  // "run", "punch_L"...
    nlohmann::json json;
};

// Every clip the game plays by name.
std::vector<BakedClip> RunnerClips();

} // namespace mp::meshgen
