// Plays clips by name on an object tree: Play, CrossFade, per-clip states with speed and time, blending.
#pragma once
#include "engine/anim/AnimationClip.h"
#include "engine/scene/Component.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mp {

class Animation;

// The playback of one clip on one Animation ("run", "punch_L"...).
class AnimationState {
public:
    const std::string& Name() const { return m_name; }
    const std::shared_ptr<AnimationClip>& Clip() const { return m_clip; }
    float Length() const { return m_clip->length; }

    float speed = 1;    // time multiplier; the clip itself is shared and stays untouched
    float time = 0;     // seconds played (times speed); runs past the length on looping clips
    WrapMode wrapMode;  // taken from the clip; may be changed for this state alone

    // time / length: 0.5 is half way through the first pass, 2.25 a quarter into the third loop.
    float NormalizedTime() const { return Length() > 0 ? time / Length() : 0; }
    void SetNormalizedTime(float t) { time = t * Length(); }
    bool Enabled() const { return m_enabled; }
    float Weight() const { return m_weight; }

private:
    friend class Animation;
    struct Binding {
        uint32_t target;  // index into the Animation's targets
        uint32_t track;   // index into the clip's tracks
    };

    AnimationState(std::string name, std::shared_ptr<AnimationClip> clip)
        : wrapMode(clip->wrapMode), m_name(std::move(name)), m_clip(std::move(clip)) {}

    std::string m_name;
    std::shared_ptr<AnimationClip> m_clip;
    bool m_enabled = false;
    bool m_ended = false;  // reached its end (once-clip) or faded out this frame; stops after the frame's sample
    float m_weight = 0;
    float m_fadeFrom = 0;
    float m_fadeTo = 0;
    bool m_bound = false;
    std::vector<Binding> m_bindings;
};

// Clip playback. Advances and samples in Update (the engine's per-frame phase), so a Play or CrossFade
// called from a later phase (PostUpdate, sequences) shows from the next frame's Update on. Child paths
// are looked up once per clip. While clips blend, weights short of one are made up by the rest pose (an
// object's local values when it was first animated); only the properties some playing clip has curves
// for are written.
class Animation : public Component {
    MP_COMPONENT(Animation)
public:
    std::shared_ptr<AnimationClip> clip;                 // the default clip
    std::vector<std::shared_ptr<AnimationClip>> clips;   // every clip playable by name
    bool playAutomatically = true;                       // play the default clip when enabled
    bool cullWhenFar = false;                            // sleep out of the viewer's reach (UpdateCulling)

    template <class V>
    void Fields(V& v) {
        v("clip", clip);
        v("clips", clips);
        v("playAutomatically", playAutomatically);
        v("cullWhenFar", cullWhenFar);
    }

    // Adds a clip under a name (default: the clip's own name). A name already taken is left as it is.
    AnimationState* AddClip(std::shared_ptr<AnimationClip> clip, std::string name = "");

    // Plays the default clip; false when there is none.
    bool Play();
    // Stops every other clip at once and plays this one at full weight. A clip already playing keeps its
    // time. False (and nothing changes) when no clip has this name.
    bool Play(std::string_view name);
    // Fades this clip in and every other one out, linearly over fadeLength seconds; at the end only this
    // clip plays. Asking again for the clip already fading in or playing alone changes nothing (the game
    // asks every frame). A clip not playing starts from its beginning.
    bool CrossFade(std::string_view name, float fadeLength = 0.3f);
    // Stops every clip (times back to 0); the objects keep their last pose.
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool IsPlaying() const;

    // The state of a clip by name, null when there is none.
    AnimationState* State(std::string_view name);
    const AnimationState* State(std::string_view name) const;
    AnimationState* operator[](std::string_view name) { return State(name); }
    const std::vector<std::unique_ptr<AnimationState>>& States() { Sync(); return m_states; }

    // The clip shown: the one last played or faded to while it plays, else the heaviest playing one,
    // else "" when nothing plays. The dump reports it.
    std::string CurrentClip() const;
    // Fade progress 0..1 of the last CrossFade, 1 when no fade runs.
    float FadeProgress() const;

    // Advances every playing clip by dt seconds (before speed), then poses the objects.
    void Step(float dt);
    // Poses the objects from the playing clips at their current times and weights.
    void Sample();

    void OnEnable() override;
    void Update() override;
    // Back in reach: the clips run on by the time slept, and the next Update poses them.
    void CatchUp(int frames, float seconds) override;
    void AddToDump(nlohmann::json& section) override;

private:
    // An animated object: its rest pose (taken when first bound) and the frame's blend sums.
    struct Target {
        std::string path;
        Ref<SceneObject> object;
        Vec3 restPosition{0};
        Quat restRotation{1, 0, 0, 0};
        Vec3 restScale{1};
        Vec3 position{0};
        Vec4 rotation{0};
        Vec3 scale{0};
        float positionWeight = 0, rotationWeight = 0, scaleWeight = 0;
        bool positionTouched = false, rotationTouched = false, scaleTouched = false;
    };

    // Makes states for clips put into the public fields since the last call.
    void Sync() const;
    AnimationState* Find(std::string_view name) const;
    void Bind(AnimationState& state);
    uint32_t TargetFor(const std::string& path);
    static void Halt(AnimationState& state);
    void Advance(float dt);
    void RetireEnded();

    mutable std::vector<std::unique_ptr<AnimationState>> m_states;
    mutable std::vector<const AnimationClip*> m_synced;  // the fields as last synced
    std::vector<Target> m_targets;
    AnimationState* m_current = nullptr;
    AnimationState* m_fadeTarget = nullptr;
    float m_fadeLength = 0;
    float m_fadeElapsed = 0;
    bool m_fading = false;
};

} // namespace mp
