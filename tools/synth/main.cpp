// Command-line entry: writes every game sound and the background music under the given asset folder.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "Music.h"
#include "Sounds.h"
#include "Wav.h"

// Creates Audios/Sounds and Audios/Musics under the single argument, then renders and writes each
// recipe to its own WAV, named after the recipe, before the music goes to bgm.wav. A wrong
// argument count returns 2; any standard exception stops the run with 1, leaving files already
// written in place.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: mp_synth <asset-dir>\n";
    return 2;
  }
  try {
    const std::filesystem::path root = argv[1];
    const std::filesystem::path sounds = root / "Audios" / "Sounds";
    const std::filesystem::path musics = root / "Audios" / "Musics";
    std::filesystem::create_directories(sounds);
    std::filesystem::create_directories(musics);
    for (const mp::synth::SoundRecipe& recipe : mp::synth::soundRecipes()) {
      mp::synth::writeWav(sounds / (std::string(recipe.name) + ".wav"), recipe.render());
    }
    mp::synth::writeWav(musics / "bgm.wav", mp::synth::renderBgm());
  } catch (const std::exception& e) {
    std::cerr << "mp_synth: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
