// Engine code reaching into the game: must not build.
#include "engine/scene/World.h"
#include "game/MyGameLogic.h"
