// Game code reaching into the desktop layer: must not build.
#include "game/MyGameLogic.h"
#include "platform/sdl/SdlHaptics.h"
