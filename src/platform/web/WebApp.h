// The game in a browser page: the canvas, touch and mouse, sound after the first touch, the browser's
// frame loop, and the settings kept in the browser's storage.
#pragma once
#include "engine/runner/Options.h"

#include <string>
#include <vector>

namespace mp {

// Starts the game on the page's canvas and hands the frame loop to the browser; returns at once (the
// page then runs it). A non-zero result means it could not start (written to the console).
int RunWeb(Options options);

// The command line the page starts with: the program's own arguments, then the options of the page
// address (?seed=3&ads=nofill); keys the page does not take are warned about and left out.
std::vector<std::string> PageArguments(int argc, char** argv);

} // namespace mp
