// Clip curves: sampling, wrapping, and reading clip files.
#include "engine/anim/AnimationClip.h"

#include "engine/assets/AssetDatabase.h"
#include "engine/assets/JsonText.h"
#include "engine/core/Log.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

namespace mp {

namespace {

using Json = nlohmann::json;

// Turns a clip's JSON into sorted key curves and samples them at a given time. FromJson checks
// every value as it reads, and Fail throws at the first bad one, so a clip is returned only when
// its whole file passed. The samplers lean on those checks: CheckOrder guarantees strictly
// increasing key times, which Segment needs to search and divide. WrapClipTime first folds a
// running playback time into the clip's length; the curves themselves only hold their end values.
// Ease bends the blend factor for smooth curves, so 0.25 becomes 0.0625 * 2.5 = 0.156, while 0,
// 0.5 and 1 stay put.
float Ease(float s, Interpolation interpolation) {
    return interpolation == Interpolation::Smooth ? s * s * (3.0f - 2.0f * s) : s;
}

// Index of the first key after `time`, and the blend factor from the key before it.
template <class Key>
size_t Segment(const std::vector<Key>& keys, float time, float& s) {
    // Needs a time at or after the first key and before the last one, otherwise next - 1 or next
    // would index outside the keys; both Sample methods return early for the rest. With keys at 0,
    // 0.5 and 1, time 0.6 gives next = 2 and s = 0.1 / 0.5 = 0.2.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    const size_t next = static_cast<size_t>(it - keys.begin());
    const Key& a = keys[next - 1];
    const Key& b = keys[next];
    s = (time - a.time) / (b.time - a.time);
    return next;
}

[[noreturn]] void Fail(const std::string& what) { throw std::runtime_error(what); }

float ReadNumber(const Json& j, const char* what) {
    if (!j.is_number()) Fail(std::string(what) + " must be a number");
    // Checked on the JSON value, before it is narrowed to float.
    if (!IsSaneNumber(j)) Fail(std::string(what) + " is out of range: " + j.dump());
    return j.get<float>();
}

std::vector<float> ReadNumbers(const Json& j, const char* what) {
    if (!j.is_array()) Fail(std::string(what) + " must be an array of numbers");
    std::vector<float> out;
    for (const auto& e : j) out.push_back(ReadNumber(e, what));
    return out;
}

// Unknown keys are errors, so a misspelt "lenght" stops the load instead of quietly leaving the
// default in force.
void CheckKeys(const Json& object, const std::set<std::string>& allowed, const std::string& where) {
    if (!object.is_object()) Fail(where + " must be an object");
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!allowed.count(it.key())) Fail(where + ": unknown key \"" + it.key() + "\"");
}

float ReadKeyTime(const Json& key, float frameRate, const std::string& where) {
    const bool hasT = key.contains("t"), hasFrame = key.contains("frame");
    // Equal flags mean both or neither were given; either way the time would be ambiguous.
    if (hasT == hasFrame) Fail(where + ": a key needs exactly one of \"t\" (seconds) or \"frame\"");
    // Frame 15 at 30 frames per second is 0.5 seconds. The rate must already be known to be above
    // zero.
    const float time = hasT ? ReadNumber(key["t"], "t") : ReadNumber(key["frame"], "frame") / frameRate;
    if (!(time >= 0)) Fail(where + ": key time must not be negative");
    return time;
}

// Equal times are refused too, since Segment divides by the gap between neighbours. The check for
// an empty curve also lets FromJson call back() on the keys afterwards.
template <class Key>
void CheckOrder(const std::vector<Key>& keys, const std::string& where) {
    if (keys.empty()) Fail(where + ": a curve needs at least one key");
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i].time <= keys[i - 1].time) Fail(where + ": key times must increase");
}

} // namespace

Vec3 Vec3Curve::Sample(float time) const {
    if (keys.empty()) return Vec3(0);
    // These two early returns cover a curve with a single key completely, so Segment always has a
    // key on both sides.
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    float s = 0;
    const size_t next = Segment(keys, time, s);
    return glm::mix(keys[next - 1].value, keys[next].value, Ease(s, interpolation));
}

Quat QuatCurve::Sample(float time) const {
    if (keys.empty()) return Quat(1, 0, 0, 0);
    if (time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    float s = 0;
    const size_t next = Segment(keys, time, s);
    // glm's slerp flips one end's sign when needed to take the shorter arc. Normalizing removes
    // the rounding error that would otherwise scale the result.
    return glm::normalize(glm::slerp(keys[next - 1].value, keys[next].value, Ease(s, interpolation)));
}

float WrapClipTime(float time, float length, WrapMode mode) {
    // Guards the fmod calls below, which give NaN for a zero divisor.
    if (length <= 0) return 0;
    switch (mode) {
        case WrapMode::Loop: {
            // With length 2, time 4.5 gives 0.5. fmod keeps the sign of the time, so -0.5 stays
            // negative and is lifted to 1.5. A time of exactly 2 is already the start of the next
            // pass, 0.
            float t = std::fmod(time, length);
            return t < 0 ? t + length : t;
        }
        case WrapMode::PingPong: {
            // One period is there and back, twice the length. With length 2, time 3 lies on the
            // way back and gives 4 - 3 = 1.
            float t = std::fmod(time, 2 * length);
            if (t < 0) t += 2 * length;
            return t > length ? 2 * length - t : t;
        }
        // Both hold the end time here; stopping a once-clip is left to whoever plays it.
        case WrapMode::Once:
        case WrapMode::ClampForever: break;
    }
    return std::clamp(time, 0.0f, length);
}

// The reference points into the tracks vector, so adding another path's track may leave it
// dangling. Use it before the next call.
AnimationTrack& AnimationClip::Track(const std::string& childPath) {
    for (auto& track : tracks)
        if (track.path == childPath) return track;
    tracks.push_back(AnimationTrack{childPath, {}, {}, {}});
    return tracks.back();
}

const char* WrapModeName(WrapMode mode) {
    switch (mode) {
        case WrapMode::Loop: return "loop";
        case WrapMode::Once: return "once";
        case WrapMode::ClampForever: return "clampForever";
        case WrapMode::PingPong: return "pingPong";
    }
    return "loop";
}

std::optional<WrapMode> ParseWrapMode(const std::string& name) {
    // Compares against WrapModeName, so each spelling is kept in one place. A new mode has to be
    // added to this list as well, or files cannot name it.
    for (WrapMode mode : {WrapMode::Loop, WrapMode::Once, WrapMode::ClampForever, WrapMode::PingPong})
        if (name == WrapModeName(mode)) return mode;
    return std::nullopt;
}

const std::vector<std::string>& AnimationClip::Extensions() {
    static const std::vector<std::string> ext{".anim.json"};
    return ext;
}

std::shared_ptr<AnimationClip> AnimationClip::FromJson(const Json& json, const std::string& path) {
    CheckKeys(json, {"length", "frameRate", "wrapMode", "curves"}, "clip");
    auto clip = std::make_shared<AnimationClip>();
    clip->path = path;
    const size_t slash = path.find_last_of('/');
    clip->name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Read before the curves because ReadKeyTime divides frame numbers by it.
    if (json.contains("frameRate")) {
        clip->frameRate = ReadNumber(json["frameRate"], "frameRate");
        if (!(clip->frameRate > 0)) Fail("frameRate must be positive");
    }
    if (json.contains("wrapMode")) {
        const Json& w = json["wrapMode"];
        // A value that is not a string ends in the same error as an unknown name.
        auto mode = w.is_string() ? ParseWrapMode(w.get<std::string>()) : std::nullopt;
        if (!mode) Fail("wrapMode must be \"loop\", \"once\", \"clampForever\" or \"pingPong\"");
        clip->wrapMode = *mode;
    }
    float lastKey = 0;
    if (json.contains("curves")) {
        const Json& curves = json["curves"];
        if (!curves.is_array()) Fail("curves must be an array");
        // Path and property pairs met so far. Without it a second curve for the same pair would
        // silently replace the first.
        std::set<std::pair<std::string, std::string>> seen;
        for (size_t ci = 0; ci < curves.size(); ++ci) {
            const Json& c = curves[ci];
            const std::string where = "curves[" + std::to_string(ci) + "]";
            CheckKeys(c, {"path", "property", "interpolation", "keys"}, where);
            if (!c.contains("property") || !c["property"].is_string()) Fail(where + ": \"property\" is required");
            if (c.contains("path") && !c["path"].is_string()) Fail(where + ": \"path\" must be a string");
            const std::string childPath = c.value("path", std::string());
            const std::string property = c["property"].get<std::string>();
            if (!seen.insert({childPath, property}).second)
                Fail(where + ": a second " + property + " curve for \"" + childPath + "\"");
            Interpolation interpolation = Interpolation::Linear;
            if (c.contains("interpolation")) {
                const Json& i = c["interpolation"];
                // Comparing the JSON value directly means a number or null matches neither word
                // and fails below.
                if (i == "smooth") interpolation = Interpolation::Smooth;
                else if (i != "linear") Fail(where + ": interpolation must be \"linear\" or \"smooth\"");
            }
            if (!c.contains("keys") || !c["keys"].is_array()) Fail(where + ": \"keys\" must be an array");
            // Position, rotation and scale curves of one path land in the same track.
            AnimationTrack& track = clip->Track(childPath);
            if (property == "rotation") {
                QuatCurve curve{{}, interpolation};
                for (const Json& key : c["keys"]) {
                    CheckKeys(key, {"t", "frame", "v"}, where);
                    QuatKey k;
                    k.time = ReadKeyTime(key, clip->frameRate, where);
                    // A key without "v" yields null here, which ReadNumbers rejects as not being
                    // an array.
                    const auto v = ReadNumbers(key.value("v", Json()), "v");
                    if (v.size() == 3) k.value = EulerToQuat({v[0], v[1], v[2]});
                    else if (v.size() == 4) k.value = Quat(v[3], v[0], v[1], v[2]);  // file order x, y, z, w
                    else Fail(where + ": a rotation is [x, y, z] Euler degrees or an [x, y, z, w] quaternion");
                    // A zero quaternion stands for no rotation that normalizing could recover.
                    // Other lengths are accepted and scaled, so [0, 0, 0, 2] becomes the identity.
                    if (glm::length(k.value) < 1e-6f) Fail(where + ": a zero quaternion");
                    k.value = glm::normalize(k.value);
                    curve.keys.push_back(k);
                }
                CheckOrder(curve.keys, where);
                // CheckOrder has passed, so the last key is also this curve's latest.
                lastKey = std::max(lastKey, curve.keys.back().time);
                track.rotation = std::move(curve);
            } else if (property == "position" || property == "scale") {
                Vec3Curve curve{{}, interpolation};
                for (const Json& key : c["keys"]) {
                    CheckKeys(key, {"t", "frame", "v"}, where);
                    Vec3Key k;
                    k.time = ReadKeyTime(key, clip->frameRate, where);
                    const auto v = ReadNumbers(key.value("v", Json()), "v");
                    if (v.size() != 3) Fail(where + ": a " + property + " is [x, y, z]");
                    k.value = {v[0], v[1], v[2]};
                    curve.keys.push_back(k);
                }
                CheckOrder(curve.keys, where);
                lastKey = std::max(lastKey, curve.keys.back().time);
                (property == "position" ? track.position : track.scale) = std::move(curve);
            } else {
                Fail(where + ": property must be \"position\", \"rotation\" or \"scale\"");
            }
        }
    }
    // A stated length wins over the keys. With length 2 and a last key at 1.5, that key's value is
    // held for the final half second. Without a length, a clip whose only keys are at 0 gets
    // length 0 and always samples at time 0.
    if (json.contains("length")) {
        clip->length = ReadNumber(json["length"], "length");
        if (!(clip->length >= 0)) Fail("length must not be negative");
    } else {
        clip->length = lastKey;
    }
    return clip;
}

std::shared_ptr<AnimationClip> AnimationClip::LoadFromFile(const std::filesystem::path& file, const std::string& path) {
    // What FromJson throws is caught in LoadJsonAssetErased, which logs it with the file name and
    // returns null.
    return LoadJsonAsset<AnimationClip>(file, [&](const Json& json) { return FromJson(json, path); });
}

} // namespace mp
