// The desktop game: a window, input, the renderer, sound and haptics around the same world and frame
// loop as the headless build.
#pragma once
#include "engine/runner/Options.h"

namespace mp {

// Runs the game in a window until it is closed, the script quits or the frame budget is spent.
// Returns the exit code (0 on a normal end).
int RunDesktop(const Options& options);

} // namespace mp
