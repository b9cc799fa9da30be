// The audio backend without a device: voices run on a clock (the world's real time) and every play is
// recorded for tests and the dump.
#pragma once
#include "engine/audio/AudioBackend.h"

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace mp {

class HeadlessAudioBackend : public AudioBackend {
public:
    using Clock = std::function<double()>;  // seconds
    explicit HeadlessAudioBackend(Clock clock);

    struct PlayRecord {
        VoiceId id = 0;
        std::string clip;    // asset path
        std::string source;  // object path of the source
        double time = 0;     // clock time of the start
        bool oneShot = false;
        bool loop = false;
        float volume = 1;
        bool mute = false;
    };
    // The latest starts (at most kPlayLogLimit) since construction or the last ClearPlays, oldest first.
    // Bounded, so hours of play do not grow the log.
    static constexpr size_t kPlayLogLimit = 256;
    const std::deque<PlayRecord>& Plays() const { return m_plays; }
    void ClearPlays() { m_plays.clear(); }

    // A live voice as it is now; nothing for a voice that ended or was stopped.
    struct VoiceInfo {
        VoiceParams params;
        VoiceState state = VoiceState::Stopped;
        double position = 0;
    };
    std::optional<VoiceInfo> Voice(VoiceId id) const;
    // Voices playing or paused, oldest first.
    std::vector<VoiceId> LiveVoices() const;

    void Start(VoiceId id, const VoiceParams& params) override;
    void Stop(VoiceId id) override;
    void SetPaused(VoiceId id, bool paused) override;
    void SetVolume(VoiceId id, float volume) override;
    void SetMute(VoiceId id, bool mute) override;
    void SetPitch(VoiceId id, float pitch) override;
    void SetLoop(VoiceId id, bool loop) override;
    void Seek(VoiceId id, double seconds) override;
    VoiceState State(VoiceId id) const override;
    double Position(VoiceId id) const override;
    void Update() override;

private:
    struct Running {
        VoiceParams params;
        double played = 0;  // seconds of the clip played up to `since` (not wrapped)
        double since = 0;   // clock time `played` was taken at
        bool paused = false;
    };
    double Played(const Running& v) const;
    // Takes the running time into `played`, before the rate or the pause changes.
    void Rebase(Running& v) const;
    const Running* Find(VoiceId id) const;
    Running* Find(VoiceId id);

    Clock m_clock;
    std::map<VoiceId, Running> m_voices;
    std::deque<PlayRecord> m_plays;
};

} // namespace mp
