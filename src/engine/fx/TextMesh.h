// A string shown in the 3D scene (numbers on push boxes and lamps), facing along the object's -Z.
#pragma once
#include "engine/scene/Component.h"
#include "engine/ui/Font.h"

#include <memory>
#include <string>

namespace mp {

class TextMesh : public Component {
    MP_COMPONENT(TextMesh)
public:
    std::string text;
    float characterSize = 0.5f;     // height of a line in scene units
    Color color = Color::White();
    Color outlineColor = Color::Black();
    float outlineWidth = 0.08f;     // in scene units; 0 draws none
    bool bold = true;
    std::shared_ptr<Font> font;     // a face the game ships; none: the system sans
    bool faceCamera = false;        // turn toward the main camera when drawn

    template <class V>
    void Fields(V& v) {
        v("text", text);
        v("characterSize", characterSize);
        v("color", color);
        v("outlineColor", outlineColor);
        v("outlineWidth", outlineWidth);
        v("bold", bold);
        v("font", font);
        v("faceCamera", faceCamera);
    }
    void AddToDump(nlohmann::json& section) override;
};

} // namespace mp
