// Sound through SDL2_mixer: the device (opened once, silent when there is none) and the audio backend
// the world's audio system plays through. Voice state and positions follow the world's clock as in the
// headless build, so a game behaves the same with or without speakers; the mixer makes the sound.
#pragma once
#include "engine/audio/HeadlessAudioBackend.h"

#include <map>
#include <memory>
#include <string>

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace mp {

class SdlAudioDevice {
public:
    // Opens the default output; null when there is none (the game then runs silent, said once in the log).
    static std::unique_ptr<SdlAudioDevice> Open();
    ~SdlAudioDevice();
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    // Decoded clips and music streams, one per file.
    Mix_Chunk* Chunk(const AudioClip& clip);
    Mix_Music* Music(const AudioClip& clip);
    int BytesPerFrame() const { return m_bytesPerFrame; }
    int Frequency() const { return m_frequency; }
    // Adds mixing channels (up to a limit) when every one is busy; false at the limit.
    bool GrowChannels();
    const std::string& Driver() const { return m_driver; }

private:
    SdlAudioDevice() = default;
    std::map<std::string, Mix_Chunk*> m_chunks;
    std::map<std::string, Mix_Music*> m_music;
    int m_channels = 0;
    int m_bytesPerFrame = 4;
    int m_frequency = 44100;
    std::string m_driver;
};

// Without a device the backend only keeps time (as the headless one does); once a device is attached
// the voices still sounding start on the mixer where the clock says they are.
class SdlAudioBackend : public HeadlessAudioBackend {
public:
    SdlAudioBackend(SdlAudioDevice* device, Clock clock);
    ~SdlAudioBackend() override;

    // The device opens while the scene loads; the voices started meanwhile join it here.
    void AttachDevice(SdlAudioDevice& device);
    bool HasDevice() const { return m_device != nullptr; }

    void Start(VoiceId id, const VoiceParams& params) override;
    void Stop(VoiceId id) override;
    void SetPaused(VoiceId id, bool paused) override;
    void SetVolume(VoiceId id, float volume) override;
    void SetMute(VoiceId id, bool mute) override;
    void SetPitch(VoiceId id, float pitch) override;
    void SetLoop(VoiceId id, bool loop) override;
    void Seek(VoiceId id, double seconds) override;
    void Update() override;
    // Holds every voice while the game is in the background, and lets them go on where they were.
    void Suspend(bool suspended);
    bool Suspended() const { return m_suspended; }

    // The mixer channel a voice sounds on (-1: none; the music stream is -2), for tests.
    int ChannelOf(VoiceId id) const;

private:
    struct Playing {
        VoiceId id = 0;
        int channel = -1;  // -1 with music set: on the music stream
        bool music = false;
        Mix_Chunk* view = nullptr;  // a chunk starting mid-clip after a seek (shares the clip's samples)
        VoiceParams params;
        bool paused = false;
    };
    void PlayFrom(VoiceId id, Playing& p, double seconds);
    void ApplyVolume(const Playing& p) const;
    void ApplyPause(const Playing& p) const;
    void Release(Playing& p);

    SdlAudioDevice* m_device = nullptr;
    bool m_suspended = false;
    std::map<VoiceId, Playing> m_playing;
    std::map<int, VoiceId> m_channelOwner;
    VoiceId m_musicOwner = 0;
    bool m_reportedPitch = false;
};

} // namespace mp
