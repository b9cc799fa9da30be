// An interface image: a sprite (or an override sprite) tinted by a colour, drawn whole or filled in part.
#pragma once
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/NamedEnum.h"

#include <memory>

namespace mp {

enum class ImageType { Simple, Filled };
inline constexpr const char* kImageTypeNames[] = {"Simple", "Filled"};
template <>
struct FieldCodec<ImageType> : NamedEnumCodec<ImageType, kImageTypeNames> {};

enum class FillMethod { Horizontal, Vertical };
inline constexpr const char* kFillMethodNames[] = {"Horizontal", "Vertical"};
template <>
struct FieldCodec<FillMethod> : NamedEnumCodec<FillMethod, kFillMethodNames> {};

// Where a fill starts: the left (or bottom) edge, or the right (or top) edge.
enum class FillOrigin { Start, End };
inline constexpr const char* kFillOriginNames[] = {"Start", "End"};
template <>
struct FieldCodec<FillOrigin> : NamedEnumCodec<FillOrigin, kFillOriginNames> {};

class Image : public Graphic {
    MP_COMPONENT(Image)
public:
    std::shared_ptr<Sprite> sprite;
    // Drawn instead of `sprite` while set; the game swaps states through it.
    std::shared_ptr<Sprite> overrideSprite;
    // ("type" names the component in data files, hence the longer name.)
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    FillOrigin fillOrigin = FillOrigin::Start;

    template <class V>
    void Fields(V& v) {
        v("sprite", sprite);
        v("overrideSprite", overrideSprite);
        GraphicFields(v);
        v("imageType", imageType);
        v("fillMethod", fillMethod);
        v("fillOrigin", fillOrigin);
        v("fillAmount", m_fillAmount);
    }

    const std::shared_ptr<Sprite>& ActiveSprite() const { return overrideSprite ? overrideSprite : sprite; }

    // Fraction shown by a filled image, 0..1.
    float FillAmount() const { return Clamp01(m_fillAmount); }
    void SetFillAmount(float amount) { m_fillAmount = Clamp01(amount); }

    // The part to draw: a rectangle in local units and the matching part of the sprite (0..1 texture
    // coordinates, v up). The whole rectangle for a simple image.
    void DrawnPart(Rect& local, Rect& uv) const;

private:
    float m_fillAmount = 1;
};

} // namespace mp
