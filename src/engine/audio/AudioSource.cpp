// Audio source voices: the main clip, one-shots, and settings passed on to what is playing.
#include "engine/audio/AudioSource.h"

#include "engine/assets/Fields.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace mp {

// Turns a source's settings into voices that the world's AudioSystem runs. The source holds one
// voice id for its own clip, where 0 means none, and a list of one-shot ids, each with the volume
// scale it was started with. Play and PlayOneShot build the start parameters from the stored
// settings. The volume, mute and pitch setters store the new value first and then pass it to the
// ids held, so it reaches present and later voices alike. Disabling goes through Stop, which
// forgets both.
MP_REGISTER_COMPONENT(AudioSource);

AudioSystem& AudioSource::Audio() const { return GetWorld().System<AudioSystem>(); }

VoiceParams AudioSource::Params(const std::shared_ptr<AudioClip>& clip, float volumeScale, bool oneShot) const {
    VoiceParams p;
    p.clip = clip;
    p.source = Owner().Path();
    // The product is clamped, not just the scale: volume 0.5 with scale 3 plays at 1.0, not 1.5.
    p.volume = std::clamp(m_volume * volumeScale, 0.0f, 1.0f);
    p.pitch = m_pitch;
    // A one-shot never loops, even on a looping source, and so is never marked for streaming
    // either.
    p.loop = !oneShot && m_loop;
    p.mute = m_mute;
    p.oneShot = oneShot;
    p.stream = p.loop;
    return p;
}

// Runs only when a new one-shot is about to start, so ended ids can stay in the list until then;
// OneShotCount filters them out by state.
void AudioSource::Prune() {
    AudioSystem& audio = Audio();
    std::erase_if(m_oneShots, [&](const OneShot& s) { return audio.State(s.id) == VoiceState::Stopped; });
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again leaves its voice playing.
    if (clip == m_clip) return;
    if (m_voice) {
        Audio().Stop(m_voice);
        m_voice = 0;
    }
    m_clip = std::move(clip);
}

void AudioSource::SetLoop(bool loop) {
    m_loop = loop;
    // One-shots are left out because they start without looping, whatever m_loop says.
    if (m_voice) Audio().SetLoop(m_voice, loop);
}

void AudioSource::SetVolume(float volume) {
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    if (!m_voice && m_oneShots.empty()) return;
    AudioSystem& audio = Audio();
    if (m_voice) audio.SetVolume(m_voice, m_volume);
    // Recomputed from the stored scale: volume 0.5 on a one-shot of scale 0.5 gives 0.25.
    for (const OneShot& s : m_oneShots) audio.SetVolume(s.id, std::clamp(m_volume * s.volumeScale, 0.0f, 1.0f));
}

void AudioSource::SetMute(bool mute) {
    m_mute = mute;
    if (!m_voice && m_oneShots.empty()) return;
    AudioSystem& audio = Audio();
    if (m_voice) audio.SetMute(m_voice, mute);
    for (const OneShot& s : m_oneShots) audio.SetMute(s.id, mute);
}

void AudioSource::SetPitch(float pitch) {
    m_pitch = pitch;
    if (!m_voice && m_oneShots.empty()) return;
    AudioSystem& audio = Audio();
    if (m_voice) audio.SetPitch(m_voice, pitch);
    for (const OneShot& s : m_oneShots) audio.SetPitch(s.id, pitch);
}

void AudioSource::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Debug("AudioSource on \"" + Owner().Path() + "\" is not enabled; nothing plays");
        return;
    }
    AudioSystem& audio = Audio();
    if (m_voice) audio.Stop(m_voice);
    // With no clip the id becomes 0, which the other methods read as no voice.
    m_voice = m_clip ? audio.Start(Params(m_clip, 1, false)) : 0;
}

void AudioSource::Stop() {
    if (!m_voice && m_oneShots.empty()) return;
    AudioSystem& audio = Audio();
    // The id may be 0 here when only one-shots are held; AudioSystem ignores that id.
    audio.Stop(m_voice);
    m_voice = 0;
    for (const OneShot& s : m_oneShots) audio.Stop(s.id);
    m_oneShots.clear();
}

void AudioSource::Pause() {
    if (!m_voice && m_oneShots.empty()) return;
    AudioSystem& audio = Audio();
    audio.SetPaused(m_voice, true);
    for (const OneShot& s : m_oneShots) audio.SetPaused(s.id, true);
}

void AudioSource::UnPause() {
    if (!m_voice && m_oneShots.empty()) return;
    AudioSystem& audio = Audio();
    audio.SetPaused(m_voice, false);
    for (const OneShot& s : m_oneShots) audio.SetPaused(s.id, false);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) return;
    if (!IsActiveAndEnabled()) {
        Log::Debug("AudioSource on \"" + Owner().Path() + "\" is not enabled; nothing plays");
        return;
    }
    Prune();
    // An id of 0 means nothing started and is not listed. The scale is kept unmultiplied so that
    // SetVolume can apply it to a new volume.
    if (const VoiceId id = Audio().Start(Params(clip, volumeScale, true))) m_oneShots.push_back({id, volumeScale});
}

bool AudioSource::IsPlaying() const { return m_voice && Audio().State(m_voice) == VoiceState::Playing; }

// m_voice keeps its id after the clip ends, hence the state check. A paused voice still reports
// its position.
double AudioSource::Time() const { return m_voice && Audio().State(m_voice) != VoiceState::Stopped ? Audio().Position(m_voice) : 0; }

// Without a voice the time is dropped, not saved for the next Play.
void AudioSource::SetTime(double seconds) {
    if (m_voice) Audio().Seek(m_voice, seconds);
}

size_t AudioSource::OneShotCount() const {
    if (m_oneShots.empty()) return 0;
    AudioSystem& audio = Audio();
    return static_cast<size_t>(std::count_if(m_oneShots.begin(), m_oneShots.end(),
                                             [&](const OneShot& s) { return audio.State(s.id) != VoiceState::Stopped; }));
}

// The audio system (and with it the dump's "sounds" and "music") exists from the first source on.
void AudioSource::OnCreate() { Audio(); }

void AudioSource::OnEnable() {
    if (playOnAwake && m_clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

} // namespace mp
