// Headless voices: positions from the clock, ends after the clip's length, loops that wrap, a play log.
#include "engine/audio/HeadlessAudioBackend.h"

#include <algorithm>
#include <cmath>

namespace mp {

namespace {
// Clock sums of frame times drift by a few ulps; a voice this close to its end has ended.
constexpr double kEndEpsilon = 1e-9;

// A voice without a clip has length 0, so unless it loops it counts as ended at once.
double LengthOf(const VoiceParams& p) { return p.clip ? p.clip->length : 0; }
} // namespace

HeadlessAudioBackend::HeadlessAudioBackend(Clock clock) : m_clock(std::move(clock)) {}

const HeadlessAudioBackend::Running* HeadlessAudioBackend::Find(VoiceId id) const {
    auto it = m_voices.find(id);
    return it == m_voices.end() ? nullptr : &it->second;
}

HeadlessAudioBackend::Running* HeadlessAudioBackend::Find(VoiceId id) {
    auto it = m_voices.find(id);
    return it == m_voices.end() ? nullptr : &it->second;
}

// With 2 seconds played, taken at clock 10, pitch 1.5 and the clock now at 13, the result is 2 + 3
// * 1.5 = 6.5. A negative pitch counts as 0, so the voice stands still instead of running
// backwards.
double HeadlessAudioBackend::Played(const Running& v) const {
    if (v.paused) return v.played;
    return v.played + (m_clock() - v.since) * std::max(0.0f, v.params.pitch);
}

void HeadlessAudioBackend::Rebase(Running& v) const {
    // Must come before `since` moves, because Played measures from the old value.
    v.played = Played(v);
    v.since = m_clock();
}

void HeadlessAudioBackend::Start(VoiceId id, const VoiceParams& params) {
    Running v;
    v.params = params;
    v.since = m_clock();
    m_voices[id] = v;
    m_plays.push_back(PlayRecord{id, params.clip ? params.clip->path : std::string(), params.source, v.since,
                                 params.oneShot, params.loop, params.volume, params.mute});
    if (m_plays.size() > kPlayLogLimit) m_plays.pop_front();
}

void HeadlessAudioBackend::Stop(VoiceId id) { m_voices.erase(id); }

void HeadlessAudioBackend::SetPaused(VoiceId id, bool paused) {
    if (Running* v = Find(id); v && v->paused != paused) {
        // Rebasing before the flag flips works both ways: pausing banks the time run so far, and
        // resuming moves `since` to now, so the time spent paused is not counted.
        Rebase(*v);
        v->paused = paused;
    }
}

void HeadlessAudioBackend::SetVolume(VoiceId id, float volume) {
    if (Running* v = Find(id)) v->params.volume = volume;
}

void HeadlessAudioBackend::SetMute(VoiceId id, bool mute) {
    if (Running* v = Find(id)) v->params.mute = mute;
}

void HeadlessAudioBackend::SetPitch(VoiceId id, float pitch) {
    if (Running* v = Find(id)) {
        // Banks the time so far at the old pitch; otherwise the new pitch would also apply to what
        // has already played.
        Rebase(*v);
        v->params.pitch = pitch;
    }
}

void HeadlessAudioBackend::SetLoop(VoiceId id, bool loop) {
    Running* v = Find(id);
    if (!v || v->params.loop == loop) return;
    Rebase(*v);
    // A loop let go of finishes the pass it is in.
    const double length = LengthOf(v->params);
    // After 10 seconds of a 4 second loop this leaves 2, so 2 more seconds play at pitch 1.
    // Without the wrap, 10 would be past the end and the voice would stop at once.
    if (!loop && length > 0) v->played = std::fmod(v->played, length);
    v->params.loop = loop;
}

void HeadlessAudioBackend::Seek(VoiceId id, double seconds) {
    Running* v = Find(id);
    if (!v) return;
    const double length = LengthOf(v->params);
    // Seeking a non-looping voice to its full length ends it. A paused voice stays paused at the
    // new position.
    v->played = std::clamp(seconds, 0.0, length);
    v->since = m_clock();
}

VoiceState HeadlessAudioBackend::State(VoiceId id) const {
    const Running* v = Find(id);
    if (!v) return VoiceState::Stopped;
    // Tested before the pause flag, so a voice paused at its very end is stopped, not paused. A
    // looping voice never ends by itself.
    if (!v->params.loop && Played(*v) >= LengthOf(v->params) - kEndEpsilon) return VoiceState::Stopped;
    return v->paused ? VoiceState::Paused : VoiceState::Playing;
}

double HeadlessAudioBackend::Position(VoiceId id) const {
    const Running* v = Find(id);
    if (!v) return 0;
    const double length = LengthOf(v->params);
    const double played = Played(*v);
    // The length check keeps fmod from dividing by zero, which would give NaN.
    if (v->params.loop) return length > 0 ? std::fmod(played, length) : 0;
    return std::min(played, length);
}

std::optional<HeadlessAudioBackend::VoiceInfo> HeadlessAudioBackend::Voice(VoiceId id) const {
    const Running* v = Find(id);
    const VoiceState state = State(id);
    if (!v || state == VoiceState::Stopped) return std::nullopt;
    return VoiceInfo{v->params, state, Position(id)};
}

std::vector<VoiceId> HeadlessAudioBackend::LiveVoices() const {
    std::vector<VoiceId> out;
    for (const auto& [id, v] : m_voices)
        if (State(id) != VoiceState::Stopped) out.push_back(id);
    return out;
}

// State already reports ended voices as stopped before this removes them. Until it runs they
// remain in the map, and seeking back can make one play again.
void HeadlessAudioBackend::Update() {
    for (auto it = m_voices.begin(); it != m_voices.end();)
        it = State(it->first) == VoiceState::Stopped ? m_voices.erase(it) : std::next(it);
}

} // namespace mp
