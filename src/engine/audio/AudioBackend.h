// What plays sound: voices started, changed and stopped by id. The headless build records them; the
// desktop build mixes them.
#pragma once
#include "engine/audio/AudioClip.h"

#include <cstdint>
#include <memory>
#include <string>

namespace mp {

// Given by the audio system, never reused within a world (also across a change of backend); 0 is none.
using VoiceId = uint64_t;

enum class VoiceState {
    Stopped,  // ended, stopped, or never known
    Playing,
    Paused,
};

struct VoiceParams {
    std::shared_ptr<const AudioClip> clip;
    std::string source;   // path of the playing object, for records and messages
    float volume = 1;     // 0..1: the source's volume times the one-shot's scale
    float pitch = 1;      // playback rate; 0 holds the voice still
    bool loop = false;
    bool mute = false;    // silent but running: muting never stops or rewinds a voice
    bool oneShot = false; // fire and forget, overlapping others of the same source
    bool stream = false;  // a source's own looping clip: a backend may put it on its music stream
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual void Start(VoiceId id, const VoiceParams& params) = 0;
    virtual void Stop(VoiceId id) = 0;
    virtual void SetPaused(VoiceId id, bool paused) = 0;
    virtual void SetVolume(VoiceId id, float volume) = 0;
    virtual void SetMute(VoiceId id, bool mute) = 0;
    virtual void SetPitch(VoiceId id, float pitch) = 0;
    virtual void SetLoop(VoiceId id, bool loop) = 0;
    virtual void Seek(VoiceId id, double seconds) = 0;
    virtual VoiceState State(VoiceId id) const = 0;
    // Seconds into the clip (looping voices wrap); 0 for a voice that is not known.
    virtual double Position(VoiceId id) const = 0;
    // Once per frame, after the frame's plays: drop finished voices, feed streams.
    virtual void Update() {}
};

} // namespace mp
