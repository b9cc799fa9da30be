// One-off effects: the template "Effects/<name>" shown once at a world position; it removes itself.
#pragma once
#include "engine/core/Math.h"

#include <string>

namespace mp {
class World;
}

// At the scene root, scale 1; a template that does not load shows nothing.
void ShowOneOffEffect(mp::World& world, const std::string& effectName, const mp::Vec3& position);
