// Dump lines for interface objects: active state and what the widgets on the object show.
#pragma once
#include "engine/scene/SceneObject.h"

#include <nlohmann/json.hpp>

namespace mp {

// {"active": own flag, "activeInHierarchy": shown with its parents}, plus, for the widgets present:
// "text" (Text), "isOn" (Toggle), "value" (Slider), "interactable" (Button, Toggle, Slider),
// "enabled" (Image: whether it draws).
nlohmann::json DumpWidget(SceneObject& object);

} // namespace mp
