// The sound player: two audio sources on its own object, clips looked up by name on every call.
#include "game/SoundMusicPlayer.h"

#include "engine/assets/Fields.h"
#include "engine/audio/AudioClip.h"

using namespace mp;

// Creates one source for effects and one for looping music, then loads clips by name as they are
// asked for. The mute flags are kept beside the sources' own mute state, so a muted request
// returns before loading anything.
MP_REGISTER_COMPONENT(SoundMusicPlayer);

void SoundMusicPlayer::OnCreate() {
    SingletonComponent::OnCreate();
    soundSource = Owner().AddComponent<AudioSource>();
    AudioSource* music = Owner().AddComponent<AudioSource>();
    // Music loops at half volume; the effects source keeps its defaults.
    music->playOnAwake = true;
    music->SetLoop(true);
    music->SetVolume(0.5f);
    musicSource = music;
}

void SoundMusicPlayer::muteSound(int value) {
    _muteSound = value;
    if (soundSource) soundSource->SetMute(value == 1);
}

void SoundMusicPlayer::muteMusic(int value) {
    _muteMusic = value;
    AudioSource* music = musicSource.Get();
    if (!music) return;
    music->SetMute(value == 1);
    // Covers a start with music muted: PlayerMusic stored the name but set no clip, so the music
    // is loaded and started here.
    if (value == 0 && !music->Clip() && !m_askedMusic.empty()) {
        if (auto clip = LoadAsset<AudioClip>("Audios/Musics/" + m_askedMusic)) {
            music->SetClip(clip);
            music->Play();
        }
    }
}

void SoundMusicPlayer::PlayerSound(const std::string& audioName) {
    if (_muteSound == 1) return;
    auto clip = LoadAsset<AudioClip>("Audios/Sounds/" + audioName);
    if (clip && soundSource) soundSource->PlayOneShot(clip);
}

void SoundMusicPlayer::PlayerMusic(const std::string& audioName) {
    // Stored before the mute check so that muteMusic can start it later.
    m_askedMusic = audioName;
    if (_muteMusic == 1) return;
    auto clip = LoadAsset<AudioClip>("Audios/Musics/" + audioName);
    if (!clip || !musicSource) return;
    musicSource->SetClip(clip);
    musicSource->Play();
}
