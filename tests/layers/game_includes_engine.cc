// Game code on the engine: builds (the control for the two refused includes).
#include "game/MyGameLogic.h"
#include "engine/scene/World.h"
