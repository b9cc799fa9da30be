// Plays the game's sound effects and its background music by name, and holds the two mute flags.
#pragma once
#include "engine/audio/AudioSource.h"
#include "game/SingletonComponent.h"

#include <string>

class SoundMusicPlayer : public mp::SingletonComponent<SoundMusicPlayer> {
    MP_COMPONENT(SoundMusicPlayer)
public:
    mp::Ref<mp::AudioSource> musicSource;
    mp::Ref<mp::AudioSource> soundSource;

    template <class V>
    void Fields(V& v) {
        v("_muteSound", _muteSound);
        v("_muteMusic", _muteMusic);
    }

    int muteSound() const { return _muteSound; }
    void muteSound(int value);
    int muteMusic() const { return _muteMusic; }
    // Unmuting a music source that never got its clip (muted since start-up) starts the music asked for last.
    void muteMusic(int value);

    // One-shot from "Audios/Sounds/"; nothing while sound is muted or when the clip does not load.
    void PlayerSound(const std::string& audioName);
    // Replaces and starts the looping music from "Audios/Musics/"; nothing while music is muted.
    void PlayerMusic(const std::string& audioName);

    void OnCreate() override;

private:
    int _muteSound = 0;
    int _muteMusic = 0;
    std::string m_askedMusic;
};
