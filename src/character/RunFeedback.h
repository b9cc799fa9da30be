// What the player sees of a hit, a bump or a bite besides the effect templates: the smashed obstacle's
// pieces, the floating number of food won or lost, the board's shudder, the pickup flying into the mouth.
// Everything here is only seen: no colliders, no world random numbers, no change to the game's values.
#pragma once
#include "engine/core/Math.h"

namespace mp {
class SceneObject;
class World;
} // namespace mp

namespace feedback {

// The parts of `broken` (each drawn mesh, boxes split in eight) fly off away from `from` and fall to the
// ground at height `groundY`, shrinking away within a second. Call it before `broken` is destroyed.
void ShowRemains(mp::World& world, const mp::SceneObject& broken, const mp::Vec3& from, float groundY);

// "+10" or "-80" beside the runner's head, rising and fading; `bodyScale` places it by the body's size.
// Nothing is shown for a change of 0.
void ShowFoodChange(mp::SceneObject& runner, float bodyScale, int delta);

// A board that stops the runner shudders along `push` (world), and the runner's body squashes against it.
// `hips` is the runner's pelvis joint (the clips leave its scale alone). A bump while the last one still
// plays adds nothing, so a runner held at the board does not make it buzz; true when this one bumped.
bool BumpBoard(mp::SceneObject& board, mp::SceneObject* hips, const mp::Vec3& push);

// A copy of the pickup's shown model darts from where it was to the runner's mouth and is swallowed.
void ShowBite(const mp::SceneObject& food, mp::SceneObject& runner, float bodyScale);

} // namespace feedback
