// Clip playback: states, cross-fades, once-clip ends, and the weighted pose of the animated objects.
#include "engine/anim/Animation.h"

#include "engine/assets/Fields.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace mp {

// Plays named clips on a tree of objects, blending the ones that overlap. Sync turns the clip
// fields into states, Play and CrossFade set which states are enabled and with what weight, and
// Step does the frame's work in a fixed order: advance times and weights, sample the pose, retire
// what has ended. States tracking the same path share one target, where their weighted values are
// summed before the transform is written.
MP_REGISTER_COMPONENT(Animation);

namespace {
// Summed frame times drift by a few ulps; an end reached within this counts as reached.
constexpr float kTimeEpsilon = 1e-5f;
} // namespace

// Runs before lookups by name, so changes to the clip fields are picked up without a call; an
// unchanged list ends at the comparison. States are only added: a clip taken out of the fields
// keeps its state, and of two clips with one name the first wins.
void Animation::Sync() const {
    std::vector<const AnimationClip*> now;
    now.reserve(clips.size() + 1);
    if (clip) now.push_back(clip.get());
    for (const auto& c : clips)
        if (c) now.push_back(c.get());
    if (now == m_synced) return;
    m_synced = now;
    auto add = [this](const std::shared_ptr<AnimationClip>& c) {
        if (!c || Find(c->name)) return;
        m_states.push_back(std::unique_ptr<AnimationState>(new AnimationState(c->name, c)));
    };
    add(clip);
    for (const auto& c : clips) add(c);
}

AnimationState* Animation::Find(std::string_view name) const {
    for (const auto& s : m_states)
        if (s->m_name == name) return s.get();
    return nullptr;
}

// Syncing first lets the clips in the fields claim their names. If the name is taken, the existing
// state is returned and the added clip is not used.
AnimationState* Animation::AddClip(std::shared_ptr<AnimationClip> added, std::string name) {
    if (!added) return nullptr;
    Sync();
    if (name.empty()) name = added->name;
    if (AnimationState* existing = Find(name)) return existing;
    m_states.push_back(std::unique_ptr<AnimationState>(new AnimationState(std::move(name), std::move(added))));
    return m_states.back().get();
}

AnimationState* Animation::State(std::string_view name) {
    Sync();
    return Find(name);
}

const AnimationState* Animation::State(std::string_view name) const {
    Sync();
    return Find(name);
}

// Time goes back to 0 as well, so a state enabled again starts from the beginning. The pose is not
// touched.
void Animation::Halt(AnimationState& state) {
    state.m_enabled = false;
    state.m_ended = false;
    state.m_weight = 0;
    state.time = 0;
}

bool Animation::Play() { return clip && Play(clip->name); }

bool Animation::Play(std::string_view name) {
    AnimationState* state = State(name);
    if (!state) {
        Log::Debug("Animation on \"" + Owner().Path() + "\": no clip \"" + std::string(name) + "\"");
        return false;
    }
    // Halted states are not sampled again, so objects that only they moved stay in their last
    // pose; a finished CrossFade returns such objects to rest.
    for (const auto& s : m_states)
        if (s.get() != state) Halt(*s);
    // Playing a clip that is already running does not rewind it; one that was stopped or has ended
    // starts over.
    if (!state->m_enabled || state->m_ended) {
        state->time = 0;
        state->m_ended = false;
    }
    state->m_enabled = true;
    state->m_weight = 1;
    m_fading = false;
    m_fadeTarget = nullptr;
    m_current = state;
    return true;
}

bool Animation::CrossFade(std::string_view name, float fadeLength) {
    if (fadeLength <= 0) return Play(name);
    AnimationState* state = State(name);
    if (!state) {
        Log::Debug("Animation on \"" + Owner().Path() + "\": no clip \"" + std::string(name) + "\"");
        return false;
    }
    // Already on its way in, or playing alone at full weight: keep going, so asking every frame works.
    if (m_fading && m_fadeTarget == state && state->m_enabled) return true;
    if (!m_fading && state->m_enabled && state->m_weight >= 1) {
        bool alone = true;
        for (const auto& s : m_states)
            if (s.get() != state && s->m_enabled) alone = false;
        if (alone) {
            m_current = state;
            return true;
        }
    }
    // A state still fading out keeps its time and weight and simply turns back, which avoids a
    // jump in the pose.
    if (!state->m_enabled || state->m_ended) {
        state->m_enabled = true;
        state->m_ended = false;
        state->time = 0;
        state->m_weight = 0;
    }
    // Every weight moves proportionally, so weights that summed to one keep doing so through the fade.
    for (const auto& s : m_states) {
        // Example: A and B stand at 0.5 each when C is asked for. Halfway through, A and B are at
        // 0.25 and C at 0.5, still one in sum.
        if (!s->m_enabled) continue;
        s->m_fadeFrom = s->m_weight;
        s->m_fadeTo = s.get() == state ? 1.0f : 0.0f;
    }
    m_fading = true;
    m_fadeTarget = state;
    m_fadeLength = fadeLength;
    m_fadeElapsed = 0;
    m_current = state;
    return true;
}

void Animation::Stop() {
    Sync();
    for (const auto& s : m_states) Halt(*s);
    m_fading = false;
    m_fadeTarget = nullptr;
}

// A fade in progress goes on for the other states, which is why CrossFade also checks that its
// fade target is still enabled.
void Animation::Stop(std::string_view name) {
    if (AnimationState* state = State(name)) Halt(*state);
}

bool Animation::IsPlaying(std::string_view name) const {
    const AnimationState* state = State(name);
    return state && state->m_enabled;
}

bool Animation::IsPlaying() const {
    Sync();
    for (const auto& s : m_states)
        if (s->m_enabled) return true;
    return false;
}

// The last clip asked for is named while it is enabled, even at a low weight early in a fade.
// After that the heaviest enabled state counts, the earlier one on a tie.
std::string Animation::CurrentClip() const {
    if (m_current && m_current->m_enabled) return m_current->m_name;
    const AnimationState* best = nullptr;
    for (const auto& s : m_states)
        if (s->m_enabled && (!best || s->m_weight > best->m_weight)) best = s.get();
    return best ? best->m_name : std::string();
}

float Animation::FadeProgress() const {
    if (!m_fading) return 1;
    // The length is above 0 here, since CrossFade passes shorter fades to Play.
    return std::min(1.0f, m_fadeElapsed / m_fadeLength);
}

void Animation::Advance(float dt) {
    if (m_fading) {
        m_fadeElapsed += dt;
        float s = m_fadeElapsed / m_fadeLength;
        // Snapping to 1 makes the final weights exactly 1 and 0, which CrossFade's test for full
        // weight relies on.
        if (s >= 1 - kTimeEpsilon) s = 1;
        for (const auto& st : m_states)
            if (st->m_enabled) st->m_weight = st->m_fadeFrom + (st->m_fadeTo - st->m_fadeFrom) * s;
        if (s >= 1) {
            m_fading = false;
            m_fadeTarget = nullptr;
            // Sampled once more at weight 0, so what only they moved is put back to its rest pose.
            for (const auto& st : m_states)
                if (st->m_enabled && st->m_fadeTo <= 0) st->m_ended = true;
        }
    }
    for (const auto& st : m_states) {
        if (!st->m_enabled) continue;
        st->time += dt * st->speed;
        // Only Once clips end by time, forward at their length and backward at 0. The state is
        // just marked, so Sample can still show the last frame. Other modes let time run on, and
        // Sample wraps it.
        if (st->wrapMode == WrapMode::Once) {
            const float length = st->Length();
            if ((st->speed >= 0 && st->time >= length - kTimeEpsilon) || (st->speed < 0 && st->time <= kTimeEpsilon))
                st->m_ended = true;
        }
    }
}

// Must come after Sample; halting earlier would lose the last frame of a clip and the return to
// rest after a fade.
void Animation::RetireEnded() {
    for (const auto& st : m_states)
        if (st->m_enabled && st->m_ended) Halt(*st);
}

// The rest pose is read the first time a path is asked for and kept from then on. A path without
// an object is stored too, so it is searched and logged once. An index is returned because a
// pointer could dangle when the vector grows.
uint32_t Animation::TargetFor(const std::string& path) {
    for (uint32_t i = 0; i < m_targets.size(); ++i)
        if (m_targets[i].path == path) return i;
    Target target;
    target.path = path;
    SceneObject* object = Owner().Find(path);
    if (object) {
        const Transform& t = object->GetTransform();
        target.object = Ref<SceneObject>(object);
        target.restPosition = t.LocalPosition();
        target.restRotation = t.LocalRotation();
        target.restScale = t.LocalScale();
    } else {
        Log::Debug("Animation on \"" + Owner().Path() + "\": no child \"" + path + "\"");
    }
    m_targets.push_back(std::move(target));
    return static_cast<uint32_t>(m_targets.size() - 1);
}

// Done once per state, at its first sample. Tracks whose object was not found get no binding, and
// an object added later under that path is not picked up.
void Animation::Bind(AnimationState& state) {
    state.m_bound = true;
    state.m_bindings.clear();
    const auto& tracks = state.m_clip->tracks;
    for (uint32_t i = 0; i < tracks.size(); ++i) {
        const uint32_t target = TargetFor(tracks[i].path);
        if (m_targets[target].object) state.m_bindings.push_back({target, i});
    }
}

// Works in three passes: clear the sums, add up every enabled state, write the results. Channels
// that no track touched are not written, so values set by other code survive.
void Animation::Sample() {
    for (Target& t : m_targets) {
        t.position = Vec3(0);
        t.rotation = Vec4(0);
        t.scale = Vec3(0);
        t.positionWeight = t.rotationWeight = t.scaleWeight = 0;
        t.positionTouched = t.rotationTouched = t.scaleTouched = false;
    }
    for (const auto& st : m_states) {
        if (!st->m_enabled) continue;
        if (!st->m_bound) Bind(*st);
        const AnimationClip& c = *st->m_clip;
        // The state's own wrap mode decides, so a loop clip can be played once on one object.
        const float local = WrapClipTime(st->time, c.length, st->wrapMode);
        const float w = st->m_weight;
        for (const auto& b : st->m_bindings) {
            // Bindings store track indices, so a track list that has shrunk since Bind is not read
            // past its end.
            if (b.track >= c.tracks.size()) continue;
            const AnimationTrack& track = c.tracks[b.track];
            Target& t = m_targets[b.target];
            if (track.position) {
                t.position += w * track.position->Sample(local);
                t.positionWeight += w;
                t.positionTouched = true;
            }
            if (track.rotation) {
                Quat q = track.rotation->Sample(local);
                const Vec4 v(q.x, q.y, q.z, q.w);
                // Keep every rotation on the same side of the sphere as the first one summed.
                const Vec4 ref = t.rotationWeight > 0 ? t.rotation : v;
                // q and -q are the same rotation, but summed with opposite signs they would cancel
                // out.
                t.rotation += w * (glm::dot(v, ref) < 0 ? -v : v);
                t.rotationWeight += w;
                t.rotationTouched = true;
            }
            if (track.scale) {
                t.scale += w * track.scale->Sample(local);
                t.scaleWeight += w;
                t.scaleTouched = true;
            }
        }
    }
    for (Target& t : m_targets) {
        SceneObject* object = t.object.Get();
        if (!object) continue;
        Transform& tr = object->GetTransform();
        // Weights short of one leave the remainder to the rest pose; more than one are normalised.
        if (t.positionTouched) {
            // Example: a weight of 0.25 on a sampled x of 4 sums to 1; with a rest x of 2 the
            // result is 1 + 0.75 * 2 = 2.5. Two states at weight 1 with 2 and 4 give 6 / 2 = 3.
            // Weight 0 gives exactly the rest position.
            Vec3 p = t.position;
            if (t.positionWeight < 1) p += (1 - t.positionWeight) * t.restPosition;
            else p /= t.positionWeight;
            tr.SetLocalPosition(p);
        }
        if (t.rotationTouched) {
            Vec4 r = t.rotation;
            if (t.rotationWeight < 1) {
                Vec4 rest(t.restRotation.x, t.restRotation.y, t.restRotation.z, t.restRotation.w);
                // The rest rotation needs the same sign match as the clips before it is added.
                if (glm::dot(rest, r) < 0) rest = -rest;
                r += (1 - t.rotationWeight) * rest;
            }
            // Normalising replaces the division by weight used for position and scale. A sum near
            // zero has no direction, so the rotation is then left as it was. The Quat constructor
            // takes w first.
            if (glm::length(r) > 1e-8f) tr.SetLocalRotation(glm::normalize(Quat(r.w, r.x, r.y, r.z)));
        }
        if (t.scaleTouched) {
            Vec3 s = t.scale;
            if (t.scaleWeight < 1) s += (1 - t.scaleWeight) * t.restScale;
            else s /= t.scaleWeight;
            tr.SetLocalScale(s);
        }
    }
}

void Animation::Step(float dt) {
    Sync();
    Advance(dt);
    Sample();
    RetireEnded();
}

void Animation::OnEnable() {
    SetUpdateCulling(cullWhenFar);
    // States still enabled from before go on where they were instead of being restarted.
    if (playAutomatically && clip && !IsPlaying()) Play(clip->name);
}

void Animation::Update() { Step(GetWorld().Time().deltaTime); }

// Moves time and fades on without writing a pose. Clips that end here are only marked; the next
// Step samples their end and then retires them.
void Animation::CatchUp(int, float seconds) {
    Sync();
    Advance(seconds);
}

void Animation::AddToDump(nlohmann::json& section) {
    const std::string current = CurrentClip();
    section["clip"] = current.empty() ? nlohmann::json(nullptr) : nlohmann::json(current);
}

} // namespace mp
