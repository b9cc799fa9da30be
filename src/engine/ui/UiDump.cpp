// The dump of an interface object.
#include "engine/ui/UiDump.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace mp {

// Builds a JSON object with the two active flags, then adds one key for each kind of widget found
// on the object itself; a missing widget leaves its key out.
nlohmann::json DumpWidget(SceneObject& object) {
    nlohmann::json out = nlohmann::json::object();
    out["active"] = object.ActiveSelf();
    out["activeInHierarchy"] = object.ActiveInHierarchy();
    if (const Text* text = object.GetComponent<Text>()) out["text"] = text->text;
    if (const Image* image = object.GetComponent<Image>()) out["enabled"] = image->Enabled();
    if (const Toggle* toggle = object.GetComponent<Toggle>()) out["isOn"] = toggle->IsOn();
    if (const Slider* slider = object.GetComponent<Slider>()) out["value"] = slider->Value();
    // This is the widget's own flag, so it can be true while the component is disabled or its
    // object inactive.
    if (const Selectable* s = object.GetComponent<Selectable>()) out["interactable"] = s->Interactable();
    return out;
}

} // namespace mp
