// An interface text: the string, its size, colour, alignment in the rectangle, outline, weight and face.
#pragma once
#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/NamedEnum.h"

#include <memory>
#include <string>

namespace mp {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
inline constexpr const char* kTextAnchorNames[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                   "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                   "LowerLeft",  "LowerCenter",  "LowerRight"};
template <>
struct FieldCodec<TextAnchor> : NamedEnumCodec<TextAnchor, kTextAnchorNames> {};

class Text : public Graphic {
    MP_COMPONENT(Text)
public:
    std::string text;
    int fontSize = 40;                    // canvas units (a line is about this tall)
    TextAnchor alignment = TextAnchor::MiddleCenter;
    bool bold = false;
    std::shared_ptr<Font> font;           // a face the game ships; none: the system sans (`bold` picks its weight)
    Color outlineColor = Color::Black();
    float outlineWidth = 0;               // canvas units; 0 draws no outline

    template <class V>
    void Fields(V& v) {
        v("text", text);
        v("fontSize", fontSize);
        GraphicFields(v);
        v("alignment", alignment);
        v("bold", bold);
        v("font", font);
        v("outlineColor", outlineColor);
        v("outlineWidth", outlineWidth);
    }
};

} // namespace mp
