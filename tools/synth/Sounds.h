// The one-shot sound effects of the game, each a recipe that synthesises its clip.
#pragma once

#include <span>
#include <string_view>

#include "Clip.h"

namespace mp::synth {

struct SoundRecipe {
  std::string_view name;  // file name without extension, as the game asks for it
  Clip (*render)();
};

std::span<const SoundRecipe> soundRecipes();
// Throws std::out_of_range for a name with no recipe.
Clip renderSound(std::string_view name);

// Countdown steps share one timbre; the pitch rises from step 3 to step 1.
double countdownHz(int step);

}  // namespace mp::synth
