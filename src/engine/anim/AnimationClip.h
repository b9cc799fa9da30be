// Keyframed clips of local transforms of child paths, and their asset kind ("<path>.anim.json").
//
// File format (every key but "curves" may be left out):
//   {"length": 1.0, "frameRate": 30, "wrapMode": "loop" | "once" | "clampForever" | "pingPong",
//    "curves": [{"path": "Body/ArmL", "property": "position" | "rotation" | "scale",
//                "interpolation": "linear" | "smooth",
//                "keys": [{"t": 0, "v": [0, 0, 0]}, {"frame": 15, "v": [-40, 0, 0]}]}]}
// A key's time is "t" in seconds or "frame" at the clip's frame rate; times increase along a curve.
// Rotations are [x, y, z] Euler degrees (Z, then X, then Y) or [x, y, z, w] quaternions; neighbouring
// keys are joined along the shorter arc. "length" defaults to the last key's time. Only the frame rate
// of the file turns frames into seconds: changing frameRate later does not retime a loaded clip.
#pragma once
#include "engine/core/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mp {

// What a clip does past its end.
enum class WrapMode {
    Loop,          // starts again from the beginning
    Once,          // stops playing at the end (the end pose stays on the objects)
    ClampForever,  // holds the end pose and keeps playing
    PingPong,      // runs back and forth
};

enum class Interpolation {
    Linear,  // straight lines between keys (slerp for rotations)
    Smooth,  // eases in and out of every key (flat tangents)
};

struct Vec3Key {
    float time = 0;
    Vec3 value{0, 0, 0};
};

struct QuatKey {
    float time = 0;
    Quat value{1, 0, 0, 0};
};

// Clip-local time in [0, length] for a playing time that may run past the ends.
float WrapClipTime(float time, float length, WrapMode mode);

// Keys sorted by time; sampling before the first or after the last key holds that key's value.
struct Vec3Curve {
    std::vector<Vec3Key> keys;
    Interpolation interpolation = Interpolation::Linear;
    Vec3 Sample(float time) const;
};

// Rotation keys, interpolated along the shorter arc between neighbours.
struct QuatCurve {
    std::vector<QuatKey> keys;
    Interpolation interpolation = Interpolation::Linear;
    Quat Sample(float time) const;
};

// The curves of one object of the animated tree.
struct AnimationTrack {
    std::string path;  // child path from the animated object, "" for the object itself
    std::optional<Vec3Curve> position;
    std::optional<QuatCurve> rotation;
    std::optional<Vec3Curve> scale;
};

class AnimationClip {
public:
    static constexpr const char* kKind = "animation clip";
    // Two-part extension so that clips are never read as plain JSON text or templates.
    static const std::vector<std::string>& Extensions();
    static std::shared_ptr<AnimationClip> LoadFromFile(const std::filesystem::path& file, const std::string& path);
    // Builds a clip from its JSON form; throws std::runtime_error naming what is wrong.
    static std::shared_ptr<AnimationClip> FromJson(const nlohmann::json& json, const std::string& path);

    std::string path;           // asset path ("Anims/Character/run")
    std::string name;           // last path component ("run"): the name Animation plays it by
    float length = 0;           // seconds
    float frameRate = 30;       // frames per second of keys given in frames
    WrapMode wrapMode = WrapMode::Loop;
    std::vector<AnimationTrack> tracks;

    float WrapTime(float time) const { return WrapClipTime(time, length, wrapMode); }
    // Adds (or returns) the track of a child path.
    AnimationTrack& Track(const std::string& childPath);
};

// Names used in clip files.
const char* WrapModeName(WrapMode mode);
std::optional<WrapMode> ParseWrapMode(const std::string& name);

} // namespace mp
