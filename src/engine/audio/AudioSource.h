// Plays clips on an object: its own clip (Play, loop, pause) and overlapping one-shots.
#pragma once
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"

#include <memory>
#include <vector>

namespace mp {

class AudioSystem;

// Volume, mute, pitch and loop act at once on what is already playing. A source that is disabled,
// inactive or destroyed goes silent and plays nothing until it is enabled again.
class AudioSource : public Component {
    MP_COMPONENT(AudioSource)
public:
    bool playOnAwake = true;  // play the clip each time the source is enabled

    template <class V>
    void Fields(V& v) {
        v("clip", m_clip);
        v("loop", m_loop);
        v("playOnAwake", playOnAwake);
        v("volume", m_volume);
        v("mute", m_mute);
        v("pitch", m_pitch);
    }

    const std::shared_ptr<AudioClip>& Clip() const { return m_clip; }
    // A different clip stops the one playing; Play starts the new one.
    void SetClip(std::shared_ptr<AudioClip> clip);
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop);
    float Volume() const { return m_volume; }
    // Kept within 0..1.
    void SetVolume(float volume);
    bool Mute() const { return m_mute; }
    // Silences (or restores) everything the source plays at once; the voices keep running.
    void SetMute(bool mute);
    float Pitch() const { return m_pitch; }
    void SetPitch(float pitch);

    // Starts the clip from its beginning, also when it was playing or paused.
    void Play();
    // Stops the clip and the one-shots.
    void Stop();
    void Pause();
    void UnPause();
    // Plays a clip once at volume() * volumeScale, alongside the clip and other one-shots.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1);

    // The source's own clip is playing (not paused, not ended); one-shots do not count.
    bool IsPlaying() const;
    // Seconds into the source's own clip; 0 when it is not playing.
    double Time() const;
    void SetTime(double seconds);
    // One-shots still sounding.
    size_t OneShotCount() const;

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct OneShot {
        VoiceId id;
        float volumeScale;
    };
    AudioSystem& Audio() const;
    VoiceParams Params(const std::shared_ptr<AudioClip>& clip, float volumeScale, bool oneShot) const;
    void Prune();

    std::shared_ptr<AudioClip> m_clip;
    bool m_loop = false;
    float m_volume = 1;
    bool m_mute = false;
    float m_pitch = 1;
    VoiceId m_voice = 0;
    std::vector<OneShot> m_oneShots;
};

} // namespace mp
