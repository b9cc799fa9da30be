// SDL2_mixer output: channels for one-shots and clips, the music stream for a source's looping clip.
#include "platform/sdl/SdlAudio.h"

#include "engine/core/Log.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <cmath>

namespace mp {
namespace {
// Makes the voices of the headless backend audible through SDL2_mixer. Each override updates the
// base first, which keeps a voice's state and position, and then mirrors the change to the mixer
// through its Playing entry; a voice without an entry only keeps time. PlayFrom starts the sound
// for new, sought, re-looped and late-attached voices alike. m_channelOwner and m_musicOwner
// record who holds what, so a voice that lost its channel cannot disturb the next one on it. The
// device owns the decoded sounds and must outlive the backend.
constexpr int kStartChannels = 32;
constexpr int kMaxChannels = 128;
} // namespace

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Info(std::string("no audio device (") + SDL_GetError() + "): the game runs silent");
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        // The audio part stays up until SDL quits: stopping it waits for its device-watching thread.
        Log::Info(std::string("no audio device (") + Mix_GetError() + "): the game runs silent");
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<SdlAudioDevice> device(new SdlAudioDevice());
    const char* driver = SDL_GetCurrentAudioDriver();
    // SDL returns null when no driver is current, and a std::string must not be built from null.
    device->m_driver = driver ? driver : "";
    if (device->m_driver == "dummy" || device->m_driver == "disk")
        Log::Info("audio driver \"" + device->m_driver + "\" has no speakers: the game runs silent");
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    // The device may have opened with another format than the one asked for. PlayFrom turns
    // seconds into bytes with these values: 16-bit stereo gives 16 / 8 * 2 = 4 bytes per frame.
    if (Mix_QuerySpec(&frequency, &format, &channels)) {
        device->m_frequency = frequency;
        device->m_bytesPerFrame = SDL_AUDIO_BITSIZE(format) / 8 * channels;
    }
    device->m_channels = Mix_AllocateChannels(kStartChannels);
    return device;
}

SdlAudioDevice::~SdlAudioDevice() {
    // Playback stops first (-1 means every channel), then the sounds are freed, and the mixer
    // closes last.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [file, chunk] : m_chunks)
        if (chunk) Mix_FreeChunk(chunk);
    for (auto& [file, music] : m_music)
        if (music) Mix_FreeMusic(music);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A failed load is stored as null too, so a broken file is warned about once and not decoded
// again. Callers must expect null. The chunk stays owned by the device.
Mix_Chunk* SdlAudioDevice::Chunk(const AudioClip& clip) {
    const std::string file = clip.file.string();
    if (auto it = m_chunks.find(file); it != m_chunks.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) Log::Warning("sound " + clip.path + " does not decode: " + Mix_GetError());
    return m_chunks[file] = chunk;
}

Mix_Music* SdlAudioDevice::Music(const AudioClip& clip) {
    const std::string file = clip.file.string();
    if (auto it = m_music.find(file); it != m_music.end()) return it->second;
    Mix_Music* music = Mix_LoadMUS(file.c_str());
    if (!music) Log::Warning("music " + clip.path + " does not decode: " + Mix_GetError());
    return m_music[file] = music;
}

// Doubles the count up to the limit: 32, 64, 128, then false.
bool SdlAudioDevice::GrowChannels() {
    if (m_channels >= kMaxChannels) return false;
    m_channels = Mix_AllocateChannels(std::min(m_channels * 2, kMaxChannels));
    return true;
}

SdlAudioBackend::SdlAudioBackend(SdlAudioDevice* device, Clock clock) : HeadlessAudioBackend(std::move(clock)), m_device(device) {}

void SdlAudioBackend::AttachDevice(SdlAudioDevice& device) {
    // The first device stays; its chunks may already be in use by voices.
    if (m_device) return;
    m_device = &device;
    for (const VoiceId id : LiveVoices()) {
        const std::optional<VoiceInfo> info = Voice(id);
        if (!info || !info->params.clip) continue;
        Playing& p = m_playing[id];
        p.id = id;
        p.params = info->params;
        // Has to be set before PlayFrom, which ends by applying the pause, so a paused voice joins
        // without being let go.
        p.paused = info->state == VoiceState::Paused;
        PlayFrom(id, p, info->position);
    }
}

SdlAudioBackend::~SdlAudioBackend() {
    // Stops what these voices still play and frees their seek views, which nothing else owns.
    for (auto& [id, p] : m_playing) Release(p);
}

int SdlAudioBackend::ChannelOf(VoiceId id) const {
    auto it = m_playing.find(id);
    if (it == m_playing.end()) return -1;
    return it->second.music ? -2 : it->second.channel;
}

// Gives back whatever the voice holds and resets the entry, so calling it twice does no harm. The
// voice's clock is not touched.
void SdlAudioBackend::Release(Playing& p) {
    if (p.music) {
        if (m_musicOwner == p.id) {
            Mix_HaltMusic();
            m_musicOwner = 0;
        }
    } else if (p.channel >= 0) {
        // The channel may have passed to a newer voice since. If voice 3 ended and voice 9 now has
        // channel 5, releasing voice 3 finds 9 as the owner and leaves the channel playing.
        auto owner = m_channelOwner.find(p.channel);
        if (owner != m_channelOwner.end() && owner->second == p.id) {
            Mix_HaltChannel(p.channel);
            m_channelOwner.erase(owner);
        }
    }
    if (p.view) Mix_FreeChunk(p.view);  // a view made by QuickLoad frees only its header
    p.view = nullptr;
    p.channel = -1;
    p.music = false;
}

void SdlAudioBackend::ApplyVolume(const Playing& p) const {
    // Maps 0..1 onto the mixer's 0..128: 0.5 becomes 64, and 1.5 is clamped to 128. Muting leaves
    // the stored volume alone, so unmuting brings it back.
    const int volume = p.params.mute ? 0 : static_cast<int>(std::lround(std::clamp(p.params.volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    if (p.music) Mix_VolumeMusic(volume);
    else if (p.channel >= 0) Mix_Volume(p.channel, volume);
}

void SdlAudioBackend::Suspend(bool suspended) {
    if (suspended == m_suspended) return;
    m_suspended = suspended;
    // Each voice keeps its own pause; a suspension holds them all on top of it.
    for (const auto& [id, p] : m_playing) ApplyPause(p);
}

// Works the hold out anew from all its reasons, so ending a suspension does not resume a voice
// that is itself paused.
void SdlAudioBackend::ApplyPause(const Playing& p) const {
    // A pitch of 0 holds a voice still, which the mixer can only do by pausing.
    const bool hold = m_suspended || p.paused || p.params.pitch <= 0;
    if (p.music) hold ? Mix_PauseMusic() : Mix_ResumeMusic();
    else if (p.channel >= 0) hold ? Mix_Pause(p.channel) : Mix_Resume(p.channel);
}

// Starts the voice's clip at `seconds`, dropping what it played before. The clip must be set,
// which holds because entries are made only for voices that have one. If nothing can play, the
// entry stays with channel -1 and the voice just keeps time.
void SdlAudioBackend::PlayFrom(VoiceId id, Playing& p, double seconds) {
    Release(p);
    const AudioClip& clip = *p.params.clip;
    // The mixer has a single music stream. A second streaming voice, or music that fails to load
    // or start, falls through to an ordinary channel below.
    if (p.params.stream && (m_musicOwner == 0 || m_musicOwner == id)) {
        if (Mix_Music* music = m_device->Music(clip)) {
            if (Mix_PlayMusic(music, p.params.loop ? -1 : 1) == 0) {
                if (seconds > 0) Mix_SetMusicPosition(seconds);
                p.music = true;
                m_musicOwner = id;
                ApplyVolume(p);
                ApplyPause(p);
                return;
            }
        }
    }
    Mix_Chunk* chunk = m_device->Chunk(clip);
    if (!chunk) return;
    Mix_Chunk* play = chunk;
    if (seconds > 0) {
        // Cutting to a whole frame keeps the offset on a frame boundary, so left and right samples
        // are not mixed up. At 44100 Hz and 4 bytes per frame, 1.5 s is frame 66150, byte 264600.
        const auto frame = static_cast<Uint32>(seconds * m_device->Frequency());
        const Uint32 offset = std::min(chunk->alen, frame * static_cast<Uint32>(m_device->BytesPerFrame()));
        // Nothing is left to play at or past the end.
        if (offset >= chunk->alen) return;
        p.view = Mix_QuickLoad_RAW(chunk->abuf + offset, chunk->alen - offset);
        play = p.view;
    }
    // Here the number counts extra repeats, so 0 plays once, while Mix_PlayMusic above takes 1 for
    // the same.
    int channel = Mix_PlayChannel(-1, play, p.params.loop ? -1 : 0);
    if (channel < 0 && m_device->GrowChannels()) channel = Mix_PlayChannel(-1, play, p.params.loop ? -1 : 0);
    if (channel < 0) {
        Log::Debug("sound " + clip.name + " dropped: every mixer channel is busy");
        return;
    }
    // The channel was free, so whatever voice had it before has ended.
    if (auto previous = m_channelOwner.find(channel); previous != m_channelOwner.end())
        if (auto it = m_playing.find(previous->second); it != m_playing.end()) it->second.channel = -1;
    m_channelOwner[channel] = id;
    p.channel = channel;
    // A mixer channel keeps the volume of its last user, and a fresh start is not paused, so both
    // are set again, also for a voice started during a suspension.
    ApplyVolume(p);
    ApplyPause(p);
}

void SdlAudioBackend::Start(VoiceId id, const VoiceParams& params) {
    HeadlessAudioBackend::Start(id, params);
    if (!params.clip || !m_device) return;
    Playing& p = m_playing[id];
    p.id = id;
    p.params = params;
    // Logged once per backend. A pitch of 0 is left out because ApplyPause can honour it.
    if (params.pitch != 1 && params.pitch > 0 && !m_reportedPitch) {
        m_reportedPitch = true;
        Log::Info("audio: the mixer plays every clip at its own pitch");
    }
    PlayFrom(id, p, 0);
}

void SdlAudioBackend::Stop(VoiceId id) {
    HeadlessAudioBackend::Stop(id);
    if (auto it = m_playing.find(id); it != m_playing.end()) {
        Release(it->second);
        m_playing.erase(it);
    }
}

void SdlAudioBackend::SetPaused(VoiceId id, bool paused) {
    HeadlessAudioBackend::SetPaused(id, paused);
    if (auto it = m_playing.find(id); it != m_playing.end()) {
        it->second.paused = paused;
        ApplyPause(it->second);
    }
}

void SdlAudioBackend::SetVolume(VoiceId id, float volume) {
    HeadlessAudioBackend::SetVolume(id, volume);
    if (auto it = m_playing.find(id); it != m_playing.end()) {
        it->second.params.volume = volume;
        ApplyVolume(it->second);
    }
}

void SdlAudioBackend::SetMute(VoiceId id, bool mute) {
    HeadlessAudioBackend::SetMute(id, mute);
    if (auto it = m_playing.find(id); it != m_playing.end()) {
        it->second.params.mute = mute;
        ApplyVolume(it->second);
    }
}

void SdlAudioBackend::SetPitch(VoiceId id, float pitch) {
    HeadlessAudioBackend::SetPitch(id, pitch);
    if (auto it = m_playing.find(id); it != m_playing.end()) {
        it->second.params.pitch = pitch;
        ApplyPause(it->second);
    }
}

void SdlAudioBackend::SetLoop(VoiceId id, bool loop) {
    HeadlessAudioBackend::SetLoop(id, loop);
    auto it = m_playing.find(id);
    // An unchanged flag must not restart the sound.
    if (it == m_playing.end() || it->second.params.loop == loop) return;
    Playing& p = it->second;
    p.params.loop = loop;
    if (!loop && !p.music && p.channel >= 0 && p.params.clip) {
        // Let go of the loop: the pass playing now is the last.
        const double left = p.params.clip->length - Position(id);
        // With 0.75 s left the channel expires after 750 ms. At least 1 is passed, since the mixer
        // takes zero or less as no time limit.
        Mix_ExpireChannel(p.channel, std::max(1, static_cast<int>(std::lround(left * 1000))));
    } else {
        // The mixer fixes the repeat count when playback starts, so the sound restarts at the
        // current position with the new one. The music stream takes this way for both changes.
        PlayFrom(id, p, Position(id));
    }
}

void SdlAudioBackend::Seek(VoiceId id, double seconds) {
    HeadlessAudioBackend::Seek(id, seconds);
    if (auto it = m_playing.find(id); it != m_playing.end() && it->second.params.clip) {
        // Music can jump in place; a channel cannot, so it is started again from the new position.
        // Position(id) is used so that the mixer follows what the base made of the seek.
        if (it->second.music && m_musicOwner == id) Mix_SetMusicPosition(Position(id));
        else PlayFrom(id, it->second, Position(id));
    }
}

void SdlAudioBackend::Update() {
    HeadlessAudioBackend::Update();
    // Voices the clock has ended are forgotten; the mixer lets their last samples play out.
    for (auto it = m_playing.begin(); it != m_playing.end();) {
        if (State(it->first) != VoiceState::Stopped) {
            ++it;
            continue;
        }
        Playing& p = it->second;
        const auto owner = p.channel >= 0 ? m_channelOwner.find(p.channel) : m_channelOwner.end();
        const bool ownsChannel = owner != m_channelOwner.end() && owner->second == p.id;
        // A seek view must outlive its playback; keep the voice until the channel lets go of it.
        if (p.view && ownsChannel && Mix_Playing(p.channel) && Mix_GetChunk(p.channel) == p.view) {
            ++it;
            continue;
        }
        // Only the record goes, without halting the channel, so the tail of the sound is still
        // heard.
        if (ownsChannel) m_channelOwner.erase(owner);
        // Frees the music stream for the next streaming voice.
        if (p.music && m_musicOwner == p.id) m_musicOwner = 0;
        if (p.view) Mix_FreeChunk(p.view);
        it = m_playing.erase(it);
    }
}

} // namespace mp
