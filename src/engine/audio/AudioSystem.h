// The world's audio: owns the backend, hands out voice ids, and feeds the dump sections "sounds" and "music".
#pragma once
#include "engine/audio/AudioBackend.h"
#include "engine/scene/World.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mp {

class HeadlessAudioBackend;

// Starts with a headless backend on the world's real-time clock (audio ignores the time scale); a
// desktop build sets its mixer with SetBackend at start-up.
class AudioSystem : public WorldSystem {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem() override;

    AudioBackend& Backend() { return *m_backend; }
    // Replaces the backend; what the old one was playing ends with it.
    void SetBackend(std::unique_ptr<AudioBackend> backend);
    // The backend when it is the headless one, else null.
    HeadlessAudioBackend* Headless();

    // Voices, for audio sources. Every non-looping start counts as a sound for the dump.
    VoiceId Start(const VoiceParams& params);
    void Stop(VoiceId id);
    void SetPaused(VoiceId id, bool paused);
    void SetVolume(VoiceId id, float volume);
    void SetMute(VoiceId id, bool mute);
    void SetPitch(VoiceId id, float pitch);
    void SetLoop(VoiceId id, bool loop);
    void Seek(VoiceId id, double seconds);
    VoiceState State(VoiceId id) const;
    double Position(VoiceId id) const;

    // Clip names of the sounds started since the last call, in order; the call forgets them. Without a
    // call for a long time only the latest (up to kSoundsLimit) are kept.
    static constexpr size_t kSoundsLimit = 1024;
    std::vector<std::string> TakeSounds();
    // Name of the newest looping voice playing (muted or not), or none.
    std::optional<std::string> Music() const;

    void AfterSequences() override;

private:
    struct Tracked {
        std::string name;
        bool loop = false;
    };

    std::unique_ptr<AudioBackend> m_backend;
    VoiceId m_nextId = 1;
    std::vector<std::string> m_sounds;
    std::map<VoiceId, Tracked> m_voices;  // started and not yet seen finished, oldest first
};

} // namespace mp
